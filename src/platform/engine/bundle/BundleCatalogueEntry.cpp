/*
 * Registers the fields of a catalogue entry for reflection, under the same names as the members.
 */
#include "platform/engine/bundle/BundleCatalogueEntry.h"

#include "platform/engine/FieldTraits.h"
#include "platform/engine/Registry.h"

namespace mirewind::engine {

MW_REGISTER(BundleCatalogueEntry) {
    type.Field("name", &BundleCatalogueEntry::name)
        .Field("hash", &BundleCatalogueEntry::hash)
        .Field("dependencies", &BundleCatalogueEntry::dependencies);
}

}  // namespace mirewind::engine
