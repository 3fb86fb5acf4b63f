// Library-internal (not exported): the core-ordered copy of the initialisation record that
// SyncAeInit builds and hands to the AE core.
#pragma once

#include "vyr3a/ae_records.h"

extern VYR_AE_INIT_STRUCT gSyncAeInitRecord;
