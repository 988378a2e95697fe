/* An importer written in plain C against the interface header: it answers the content type and
 * path it was given, refuses files whose name holds "refuse", and says on the standard error
 * when its last instance is released. */
#include "Platform/SearchImporter/SearchImporter.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

/* An instance is handed out as a plain pointer to this struct, and callers reach the functions
   through its first member, so the interface pointer must stay first. */
typedef struct FakeInstance
{
    SearchImporterInterface *interface;
    uint32_t references;
} FakeInstance;

static uint32_t liveInstances;

static uint32_t fakeAddRef(void *instance)
{
    return ++((FakeInstance *)instance)->references;
}

/* The remaining count is kept in a local because the instance is gone after free(). With two
   references the first call returns 1 and the second frees and returns 0. */
static uint32_t fakeRelease(void *instance)
{
    FakeInstance *fake = (FakeInstance *)instance;
    uint32_t left = --fake->references;
    if (left == 0) {
        free(fake);
        if (--liveInstances == 0)
            fputs("fake importer: all instances released\n", stderr);
    }
    return left;
}

/* A match hands back the same pointer with one more reference, which the caller must release as
   well as the factory's own. */
static int32_t fakeQueryInterface(void *instance, const char *interfaceId, void **answer)
{
    if (strcasecmp(interfaceId, SEARCH_IMPORTER_INTERFACE_ID) == 0
        || strcasecmp(interfaceId, SEARCH_IMPORTER_BASE_INTERFACE_ID) == 0) {
        fakeAddRef(instance);
        *answer = instance;
        return SEARCH_IMPORTER_OK;
    }
    *answer = NULL;
    return SEARCH_IMPORTER_NO_INTERFACE;
}

/* The whole path is searched, so a matching directory name refuses too. The dictionary takes
   ownership of the new nodes. */
static bool fakeImportData(void *instance, plist_t attributes, const char *contentType, const char *path)
{
    (void)instance;
    if (strstr(path, "refuse"))
        return false;
    plist_dict_set_item(attributes, "contentType", plist_new_string(contentType));
    plist_dict_set_item(attributes, "path", plist_new_string(path));
    return true;
}

/* Filled by position, so the order must follow the struct's declaration. */
static SearchImporterInterface fakeInterface = {NULL, fakeQueryInterface, fakeAddRef, fakeRelease, fakeImportData};

SEARCH_IMPORTER_EXPORT void *FakeImporterFactory(void *allocator, const char *typeId)
{
    FakeInstance *fake;
    (void)allocator;
    if (strcasecmp(typeId, SEARCH_IMPORTER_TYPE_ID) != 0)
        return NULL;
    fake = (FakeInstance *)malloc(sizeof(FakeInstance));
    if (!fake)
        return NULL;
    fake->interface = &fakeInterface;
    /* The first reference belongs to the factory's caller. */
    fake->references = 1;
    ++liveInstances;
    return fake;
}
