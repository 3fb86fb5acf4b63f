// Everything a framework needs to drive libvyr3a: the version, both interface classes, their
// records, the two debug-information records and the exported cores of both halves.
#pragma once

#include "vyr3a/ae_core.h"
#include "vyr3a/ae_debug_record.h"
#include "vyr3a/ae_mapping_records.h"
#include "vyr3a/awb_core.h"
#include "vyr3a/awb_debug_record.h"
#include "vyr3a/awb_mapping_records.h"
#include "vyr3a/sync_ae.h"
#include "vyr3a/sync_awb.h"
#include "vyr3a/version.h"
