// The plug-in entry of the search importer: the factory, reference-counted instances of the
// importer interface, and GetMetadataForFile, which hands each file to RecordMetadata.

#include "Platform/Log.h"
#include "Platform/PropertyList.h"
#include "Platform/SearchImporter/SearchImporter.h"
#include "QuillComKit/Importer/RecordMetadata.h"

#include <strings.h>

#include <atomic>
#include <exception>

namespace {

// One object handed to the host as a void pointer. The interface pointer stands first, so the
// object's address is also the address of the pointer to the function table.
struct ImporterInstance
{
    SearchImporterInterface *interface;
    std::atomic<uint32_t> references;
};

bool sameId(const char *a, const char *b)
{
    // Ids match without regard to case; a null id matches nothing, not even another null.
    return a && b && ::strcasecmp(a, b) == 0;
}

uint32_t addRef(void *instance)
{
    return ++static_cast<ImporterInstance *>(instance)->references;
}

uint32_t release(void *instance)
{
    auto *importer = static_cast<ImporterInstance *>(instance);
    // The count is kept in a local because the object may be gone by the return. The atomic
    // decrement lets just one caller see zero and delete.
    const uint32_t left = --importer->references;
    if (left == 0)
        delete importer;
    return left;
}

int32_t queryInterface(void *instance, const char *interfaceId, void **answer)
{
    if (!answer)
        return SEARCH_IMPORTER_NO_INTERFACE;
    if (sameId(interfaceId, SEARCH_IMPORTER_INTERFACE_ID) || sameId(interfaceId, SEARCH_IMPORTER_BASE_INTERFACE_ID)) {
        // The answer carries a reference of its own, which the caller has to release.
        addRef(instance);
        *answer = instance;
        return SEARCH_IMPORTER_OK;
    }
    *answer = nullptr;
    return SEARCH_IMPORTER_NO_INTERFACE;
}

SearchImporterInterface importerInterface = {nullptr, queryInterface, addRef, release, GetMetadataForFile};

// The attributes into the caller's dictionary, through the property-list form both sides share.
bool copyAttributes(const QVariantMap &attributes, plist_t target)
{
    const Expected<QByteArray> data = PropertyList::toData(attributes, PropertyList::Format::Binary);
    if (!data) {
        Log::line("CardwellCommunicationImporter: cannot hand over the attributes: %@", data.error());
        return false;
    }
    // The binary form is parsed into a separate tree, merged into the caller's dictionary and then
    // freed here; the caller keeps ownership of the target.
    plist_t source = nullptr;
    plist_from_bin(data.value().constData(), uint32_t(data.value().size()), &source);
    if (!source)
        return false;
    plist_dict_merge(&target, source);
    plist_free(source);
    return true;
}

} // namespace

extern "C" {

void *MetadataImporterPluginFactory(void *, const char *typeId)
{
    if (!sameId(typeId, SEARCH_IMPORTER_TYPE_ID))
        return nullptr;
    // The new instance starts with one reference, owned by the caller. When memory runs out the
    // result is null instead of an exception, which must not cross this C boundary.
    return new (std::nothrow) ImporterInstance{&importerInterface, 1};
}

bool GetMetadataForFile(void *, plist_t attributes, const char *contentType, const char *path)
{
    if (!attributes || plist_get_node_type(attributes) != PLIST_DICT || !contentType || !path)
        return false;
    // Nothing may escape into the search's process.
    try {
        // Attributes are gathered apart and merged at the end, so a record that cannot be read
        // leaves the caller's dictionary as it was.
        QVariantMap found;
        if (!RecordMetadata::getMetadataForFile(found, QString::fromUtf8(contentType), QString::fromUtf8(path)))
            return false;
        return copyAttributes(found, attributes);
    } catch (const std::exception &e) {
        Log::line("CardwellCommunicationImporter: GetMetadataForFile() failed for %@: %@", QString::fromUtf8(path),
                  QString::fromUtf8(e.what()));
    } catch (...) {
        Log::line("CardwellCommunicationImporter: GetMetadataForFile() failed for %@", QString::fromUtf8(path));
    }
    return false;
}

} // extern "C"
