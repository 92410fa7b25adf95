/*
 * Registers each screen class of this program with the syori registry under its process name; the
 * data selection box goes under the shared constant kDataSentakuProcess.
 */
#include "selection/Processes.h"

#include "selection/DataSentakuParams.h"
#include "selection/OutsideScreens.h"
#include "selection/SyoriRegistry.h"
#include "selection/TDataSentakuBox.h"

namespace zeruba::selection {

void registerProcesses() {
    RegisterSyoriClass<TDataSentakuBox>(kDataSentakuProcess);
    RegisterSyoriClass<TfmDataTusin>("QdDataTusin");
    RegisterSyoriClass<TfrmTusinSettei>("QdTusinSettei");
    RegisterSyoriClass<TMeetingToolSettingBox>("QdMeetingToolSetting");
    RegisterSyoriClass<TfmWebMenuL>("WebMenuL");
}

} // namespace zeruba::selection
