#pragma once

#include "Platform/Expected.h"

#include <QLibrary>

// The library that makes the transfers over libcurl ("libCardwellCurl.so"),
// loaded for the first one: libcurl, its TLS and the libraries they bring are
// not loaded at start. Not part of the public interface.
namespace NetworkTransfers {

// The entry point `symbol` of that library, loading it first.
Expected<QFunctionPointer> entry(const char *symbol);

} // namespace NetworkTransfers
