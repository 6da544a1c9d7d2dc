/*
 * Settles the scene name from the list's parameter or the step's own field, then hands it to the
 * scene changer. Run reads only the settled name, so AssignValues has to be called before it.
 */
#include "platform/framework/actions/ActionChangeScene.h"

#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/framework/SceneChanger.h"

namespace mirewind::framework {

MW_REGISTER(ActionChangeScene) {
    type.Field("sceneName", &ActionChangeScene::sceneName)
        .Field("parameterID", &ActionChangeScene::parameterID)
        .Step("Scene", "Change scene", "Loads another scene in place of the open ones.");
}

void ActionChangeScene::AssignValues(const std::vector<ActionParameter>& parameters) {
    resolved_ = AssignString(parameters, parameterID, sceneName);
}

float ActionChangeScene::Run() {
    runtime().Service<SceneChanger>().ChangeScene(resolved_);
    return 0.0f;
}

}  // namespace mirewind::framework
