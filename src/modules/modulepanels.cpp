/*
 * Defines the shared pointer to the ad host list, initially null.
 */
#include "modules/modulepanels.h"

AdHostList* gAdHosts = nullptr;
