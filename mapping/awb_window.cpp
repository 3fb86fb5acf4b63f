// AWB statistics-window mapping (see awb_window.h).
#include "mapping/awb_window.h"

int calAAO_AWB_Mapping_Info(SYNC_AWB_LOCATION_TRANS_STRUCT*, SYNC_AWB_AAO_MAPPING_INFO_STRUCT*) { return 0; }
int CalAWBStatWinMapping(SyncAWB_LocationInfo_Input_Strurct*, SyncAWB_LocationInfo_Output_Strurct*) { return 0; }
