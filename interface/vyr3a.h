// Everything a framework needs to drive libvyr3a: both interface classes, their records and
// the two debug-information records.
#pragma once

#include "interface/sync_ae.h"
#include "interface/sync_awb.h"
#include "records/ae_debug_record.h"
#include "records/ae_mapping_records.h"
#include "records/awb_debug_record.h"
#include "records/awb_mapping_records.h"
