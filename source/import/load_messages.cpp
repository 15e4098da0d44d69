/*
 * Routes the point-cloud object's load messages. A menu prepare adds a fresh cloud record, the two
 * load buttons start a load, and a load-file message loads the file it carries.
 */
#include "import/load_messages.h"

#include "import/load_point_files.h"
#include "object/object_messages.h"
#include "object/object_parameters.h"
#include "store/record_keys.h"

void HandleLoadMessage(DataKeyHolder& data, BaseObject* object, Int32 type, void* message) {
  switch (type) {
    case MSG_MENUPREPARE:
      AddFreshCloudRecord(static_cast<const BaseDocument*>(message), data, object);
      return;
    case MSG_DESCRIPTION_COMMAND: {
      const auto* command = static_cast<const DescriptionCommand*>(message);
      if (!command || !object->GetDocument()) return;
      const Int32 button = command->_descId.GetFirstId();
      // An empty Filename makes LoadPointFiles open a file or folder dialog so the user can
      // choose.
      if (button == objparam::kLoadFile || button == objparam::kLoadFolder)
        LoadPointFiles(object, button == objparam::kLoadFolder, Filename());
      return;
    }
    case MSG_POINTCLOUD_LOADFILE:
      if (message) LoadPointFiles(object, false, *static_cast<const Filename*>(message));
      return;
    default:
      return;
  }
}
