// Everything a framework needs to drive libvyr3a: both interface classes, their records and
// the two debug-information records.
#pragma once

#include "vyr3a/version.h"
#include "vyr3a/sync_ae.h"
#include "vyr3a/sync_awb.h"
#include "vyr3a/ae_debug_record.h"
#include "vyr3a/ae_mapping_records.h"
#include "vyr3a/awb_debug_record.h"
#include "vyr3a/awb_mapping_records.h"
