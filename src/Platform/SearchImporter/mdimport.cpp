// mdimport: loads a search importer library, asks it for the attributes of one file and prints
// them as an XML property list on the standard output.
//
//   mdimport -g <importer library> [-c <content type>] <file>
//
// The content type is the one given, else the one the importer's declaration lists for the
// file's extension. Exit status: 0 attributes printed; 1 the importer has none for the file (or
// handles no file of its kind); 2 wrong use, or the importer cannot be loaded.

#include "Platform/SearchImporter/SearchImporter.h"

#include <dlfcn.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The largest declaration accepted, 1048576 bytes. It also keeps the sizes handed to the plist
// parsers well inside uint32_t.
constexpr std::streamsize MaxDeclarationSize = 1024 * 1024;

// Lets unique_ptr own a plist node: plist_t is a plain void pointer, so the smart pointer holds
// void and frees the whole tree under the node.
struct PlistDeleter
{
    void operator()(void *node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// Why run() printed nothing. The status becomes the exit status of the process, 1 or 2, and the
// message goes to standard error behind the program's name.
struct Failure
{
    int status;
    std::string message;
};

// Null never matches, not even another null. Also used for file extensions, so "TXT" matches a
// declared "txt".
bool sameId(const char *a, const char *b)
{
    return a && b && ::strcasecmp(a, b) == 0;
}

// Swaps the library's suffix for ".plist": "/lib/text.so" gives "/lib/text.plist". A dot counts
// only after the last slash, so "/opt/a.b/text" has no suffix and gives "/opt/a.b/text.plist"
// instead of being cut inside the directory name.
std::string declarationPath(const std::string &library)
{
    const std::string::size_type slash = library.rfind('/');
    const std::string::size_type dot = library.rfind('.');
    const bool hasSuffix = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasSuffix ? library.substr(0, dot) : library) + ".plist";
}

// Answers a dictionary node or null, and sets `error` whenever it answers null. Later lookups rely
// on the root being a dictionary.
PlistPtr readDeclaration(const std::string &library, std::string &error)
{
    const std::string path = declarationPath(library);
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read the importer's declaration " + path;
        return nullptr;
    }
    std::string bytes;
    // One byte more than allowed is asked for, so that an oversized file shows itself: 1048576
    // bytes pass, 1048577 or more are refused. A shorter file ends the read early, and gcount()
    // tells how much really came.
    bytes.resize(size_t(MaxDeclarationSize) + 1);
    file.read(bytes.data(), MaxDeclarationSize + 1);
    bytes.resize(size_t(file.gcount()));
    if (bytes.empty() || std::streamsize(bytes.size()) > MaxDeclarationSize) {
        error = "the importer's declaration " + path + " is empty or too large";
        return nullptr;
    }
    plist_t root = nullptr;
    if (plist_is_binary(bytes.data(), uint32_t(bytes.size())))
        plist_from_bin(bytes.data(), uint32_t(bytes.size()), &root);
    else
        plist_from_xml(bytes.data(), uint32_t(bytes.size()), &root);
    // Owned before its type is checked, so a root that parsed but is no dictionary is freed on the
    // error path too.
    PlistPtr declaration(root);
    if (!root || plist_get_node_type(root) != PLIST_DICT) {
        error = "the importer's declaration " + path + " is not a property-list dictionary";
        return nullptr;
    }
    return declaration;
}

// Copies the text out, since the pointer belongs to the node. A missing node or one of another
// type gives nullopt, so callers can pass the result of a lookup unchecked.
std::optional<std::string> stringValue(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return std::nullopt;
    uint64_t length = 0;
    const char *text = plist_get_string_ptr(node, &length);
    return std::string(text, size_t(length));
}

// Keys of a dictionary node, with their values.
template <class Visit>
void forEachItem(plist_t dict, Visit visit)
{
    // A missing or wrongly typed entry counts as an empty dictionary; callers pass lookups
    // straight in.
    if (!dict || plist_get_node_type(dict) != PLIST_DICT)
        return;
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(dict, &iter);
    while (iter) {
        char *key = nullptr;
        plist_t value = nullptr;
        // The key is a copy that must be freed in each round, while the value still belongs to the
        // dictionary. A null value marks the end.
        plist_dict_next_item(dict, iter, &key, &value);
        if (!value) {
            std::free(key);
            break;
        }
        // The visitor answers true to go on and false to stop. It gets its own copy of the key, so
        // freeing the original right after is fine.
        const bool more = visit(std::string(key ? key : ""), value);
        std::free(key);
        if (!more)
            break;
    }
    std::free(iter);
}

// Entries that are not strings are skipped, and anything but an array gives an empty list, so a
// malformed declaration entry reads as one that lists nothing.
std::vector<std::string> stringArray(plist_t array)
{
    std::vector<std::string> out;
    if (!array || plist_get_node_type(array) != PLIST_ARRAY)
        return out;
    for (uint32_t i = 0; i < plist_array_get_size(array); ++i) {
        if (std::optional<std::string> text = stringValue(plist_array_get_item(array, i)))
            out.push_back(*text);
    }
    return out;
}

// The declared content type whose extensions hold the file's; empty when none does.
std::string contentTypeOf(plist_t declaration, const std::string &file)
{
    // Only the last extension counts: "notes.tar.gz" is looked up as "gz". A dot before the last
    // slash belongs to a directory, so "/a.b/notes" has no extension and gets no type.
    const std::string::size_type slash = file.rfind('/');
    const std::string::size_type dot = file.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    const std::string extension = file.substr(dot + 1);
    std::string found;
    // The first type that lists the extension wins; answering false ends the walk over the
    // remaining types.
    forEachItem(plist_dict_get_item(declaration, "ContentTypes"), [&](const std::string &type, plist_t extensions) {
        for (const std::string &candidate : stringArray(extensions)) {
            if (sameId(candidate.c_str(), extension.c_str())) {
                found = type;
                return false;
            }
        }
        return true;
    });
    return found;
}

// The names of the factory functions the declaration gives for the importer type.
std::vector<std::string> importerFactories(plist_t declaration)
{
    // Joins two tables of the declaration: "Types" gives the factory ids for the importer type,
    // "Factories" turns each id into a function name. With Types {T: [A, B]} and Factories {a:
    // "MakeA"}, the result is ["MakeA"]: ids match regardless of case, and B, having no entry, is
    // dropped. The order of the id array is kept and decides which factory is tried first.
    std::vector<std::string> names;
    plist_t factories = plist_dict_get_item(declaration, "Factories");
    forEachItem(plist_dict_get_item(declaration, "Types"), [&](const std::string &type, plist_t ids) {
        if (!sameId(type.c_str(), SEARCH_IMPORTER_TYPE_ID))
            return true;
        for (const std::string &id : stringArray(ids)) {
            forEachItem(factories, [&](const std::string &factoryId, plist_t name) {
                if (!sameId(factoryId.c_str(), id.c_str()))
                    return true;
                if (std::optional<std::string> text = stringValue(name))
                    names.push_back(*text);
                // This id is resolved, so the search through the factories stops; the outer loop
                // goes on with the next id.
                return false;
            });
        }
        return true;
    });
    return names;
}

// An instance points to a pointer to its function table, so calls read (*asInstance(p))->method(p,
// ...): the table is found through the instance, which is then passed as the first argument.
SearchImporterInterface **asInstance(void *pointer)
{
    return static_cast<SearchImporterInterface **>(pointer);
}

// Makes an importer instance through the first declared factory that gives one.
void *makeImporter(void *library, const std::vector<std::string> &factories, std::string &error)
{
    // Each failure overwrites `error`, so when no factory succeeds the message tells of the last
    // one tried. After a success the text may still hold an earlier failure and means nothing.
    for (const std::string &name : factories) {
        auto factory = reinterpret_cast<SearchImporterFactory>(::dlsym(library, name.c_str()));
        if (!factory) {
            error = "the importer exports no factory " + name;
            continue;
        }
        // The factory hands over one reference, which this function must give back.
        void *base = factory(nullptr, SEARCH_IMPORTER_TYPE_ID);
        if (!base) {
            error = "the factory " + name + " made no importer";
            continue;
        }
        void *importer = nullptr;
        // A successful query adds a reference of its own, so the base reference is released either
        // way: the importer stays alive on the new one, which the caller must release, and after a
        // failed query nothing is kept.
        const int32_t answer = (*asInstance(base))->query_interface(base, SEARCH_IMPORTER_INTERFACE_ID, &importer);
        (*asInstance(base))->release(base);
        if (answer == SEARCH_IMPORTER_OK && importer)
            return importer;
        error = "the factory " + name + " made no importer of the search importer interface";
    }
    if (factories.empty())
        error = "the importer's declaration names no factory for the search importer type";
    return nullptr;
}

// Does the whole import and answers nullopt once the attributes are printed. The declaration is
// read and the content type settled before the library is loaded, so a file of an undeclared kind
// ends with status 1 without running any importer code.
std::optional<Failure> run(const std::string &libraryPath, std::string contentType, const std::string &file)
{
    std::string error;
    PlistPtr declaration = readDeclaration(libraryPath, error);
    if (!declaration)
        return Failure{2, error};
    // A type given by the user is taken as it is, even if the declaration does not list it; an
    // empty one counts as not given.
    if (contentType.empty())
        contentType = contentTypeOf(declaration.get(), file);
    if (contentType.empty())
        return Failure{1, file + ": the importer handles no file of this kind"};

    // Kept loaded until the process ends: an importer may leave threads or handlers behind.
    void *library = ::dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW resolves the functions the library needs at load time, so a missing one is reported
    // here and not in the middle of an import.
    if (!library) {
        const char *reason = ::dlerror();
        return Failure{2, "cannot load " + libraryPath + ": " + (reason ? reason : "unknown error")};
    }
    void *importer = makeImporter(library, importerFactories(declaration.get()), error);
    if (!importer)
        return Failure{2, libraryPath + ": " + error};

    // The dictionary stays ours while the importer fills it, so the importer can be released
    // before the result is printed.
    PlistPtr attributes(plist_new_dict());
    const bool filled = (*asInstance(importer))->import_data(importer, attributes.get(), contentType.c_str(), file.c_str());
    (*asInstance(importer))->release(importer);
    std::fflush(stdout);
    if (!filled)
        return Failure{1, file + ": the importer found no attributes"};

    // plist_to_xml allocates the text, which has to go back through plist_to_xml_free.
    char *xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(attributes.get(), &xml, &length);
    std::fwrite(xml, 1, length, stdout);
    std::fflush(stdout);
    plist_to_xml_free(xml);
    return std::nullopt;
}

// Answers the exit status for wrong use, so that main can return the call directly.
int usage()
{
    std::fputs("usage: mdimport -g <importer library> [-c <content type>] <file>\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    std::string library;
    std::string contentType;
    int option = 0;
    // An unknown option or a missing option argument lands in the default case. When an option is
    // repeated, the last one counts.
    while ((option = ::getopt(argc, argv, "g:c:")) != -1) {
        switch (option) {
        case 'g':
            library = optarg;
            break;
        case 'c':
            contentType = optarg;
            break;
        default:
            return usage();
        }
    }
    // After the options exactly one argument, the file, must remain: for "mdimport -g a.so b.txt"
    // argc is 4 and optind 3. The library has no default, so -g is required.
    if (library.empty() || optind != argc - 1)
        return usage();
    if (const std::optional<Failure> failure = run(library, contentType, argv[optind])) {
        std::fprintf(stderr, "mdimport: %s\n", failure->message.c_str());
        return failure->status;
    }
    return 0;
}
