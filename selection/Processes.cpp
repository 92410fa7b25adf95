#include "selection/Processes.h"

#include "selection/OutsideScreens.h"
#include "selection/SyoriRegistry.h"

namespace zeruba::selection {

void registerProcesses() {
    // TODO: register the data selection screen: RegisterSyoriClass<TDataSentakuBox>(kDataSentakuProcess);
    RegisterSyoriClass<TfmDataTusin>("QdDataTusin");
    RegisterSyoriClass<TfrmTusinSettei>("QdTusinSettei");
    RegisterSyoriClass<TMeetingToolSettingBox>("QdMeetingToolSetting");
    RegisterSyoriClass<TfmWebMenuL>("WebMenuL");
}

} // namespace zeruba::selection
