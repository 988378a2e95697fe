/* The search importer plug-in interface: a desktop search loads an importer library, asks its
 * factory for an importer instance and hands it one file at a time with the file's content type;
 * the importer fills a dictionary of search attributes for the file.
 *
 * An importer library exports the factory function named in its declaration (a property list
 * beside the library, "<library name>.plist") and the entry point GetMetadataForFile. The
 * declaration holds:
 *   "Factories":    factory id -> name of the exported factory function
 *   "Types":        plug-in type id -> array of factory ids
 *   "ContentTypes": content type -> array of file-name extensions the importer handles
 *
 * Instances are reference counted: an instance is a pointer to a pointer to its interface table,
 * made with one reference by the factory; query_interface adds one to what it answers. Ids are
 * UUID strings, compared without regard to case. Plain C, so that importers need none of ours. */
#ifndef CARDWELL_SEARCH_IMPORTER_H
#define CARDWELL_SEARCH_IMPORTER_H

#include <plist/plist.h>

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The plug-in type of search importers, asked of a factory. */
#define SEARCH_IMPORTER_TYPE_ID "8B08C4BF-415B-11D8-B3F9-0003936726FC"
/* The importer interface, and the base interface every instance answers. */
#define SEARCH_IMPORTER_INTERFACE_ID "6EBC27C4-899C-11D8-84AE-0003936726FC"
#define SEARCH_IMPORTER_BASE_INTERFACE_ID "00000000-0000-0000-C000-000000000046"

#define SEARCH_IMPORTER_OK 0
#define SEARCH_IMPORTER_NO_INTERFACE ((int32_t)0x80000004)

typedef struct SearchImporterInterface
{
    void *reserved;
    /* Answers SEARCH_IMPORTER_OK and the instance (one more reference) for a known interface id,
     * else SEARCH_IMPORTER_NO_INTERFACE and NULL. */
    int32_t (*query_interface)(void *instance, const char *interface_id, void **answer);
    uint32_t (*add_ref)(void *instance);
    uint32_t (*release)(void *instance);
    /* Fills `attributes` (a plist dictionary owned by the caller) for the file at `path`, whose
     * content type is `content_type`; answers whether it filled them. */
    bool (*import_data)(void *instance, plist_t attributes, const char *content_type, const char *path);
} SearchImporterInterface;

/* A factory: a new instance (one reference) when asked for SEARCH_IMPORTER_TYPE_ID, else NULL. */
typedef void *(*SearchImporterFactory)(void *allocator, const char *type_id);

#if defined(__GNUC__)
#define SEARCH_IMPORTER_EXPORT __attribute__((visibility("default")))
#else
#define SEARCH_IMPORTER_EXPORT
#endif

/* What an importer library exports: its factory and its entry point (the import_data of its
 * instances). */
SEARCH_IMPORTER_EXPORT void *MetadataImporterPluginFactory(void *allocator, const char *type_id);
SEARCH_IMPORTER_EXPORT bool GetMetadataForFile(void *instance, plist_t attributes, const char *content_type,
                                               const char *path);

#ifdef __cplusplus
}
#endif

#endif
