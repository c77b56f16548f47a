#include "data/db.h"

DB* gDB = nullptr;
