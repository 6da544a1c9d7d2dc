#include "platform/framework/ConstantId.h"

#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/framework/ConstantIds.h"

namespace mirewind::framework {

MW_REGISTER(ConstantId) {
    type.Field("id", &ConstantId::id);
}

void ConstantId::OnCreated() {
    if (id != 0)
        runtime().Service<ConstantIds>().Register(id, gameObject());
}

void ConstantId::OnDestroyed() {
    if (id == 0)
        return;
    // The services go before the world when a run ends.
    if (auto* ids = runtime().FindService<ConstantIds>())
        ids->Unregister(id, gameObject());
}

}  // namespace mirewind::framework
