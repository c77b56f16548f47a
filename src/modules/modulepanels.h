#pragma once
// The everyday module screens, as far as the main window and the start-up use them.
#include "modules/appspanels.h"
#include "modules/browserpanel.h"
#include "modules/calendarpanel.h"
#include "modules/contactspanel.h"
#include "modules/letterscreen.h"
#include "ui/placeholderpanel.h"

class MainWindowAccess;

