/*
 * Looks up transfer entry points by name through one library object shared by every call.
 */
#include "Platform/Network/NetworkTransfers.h"

#include "Platform/LibraryOnDemand.h"

Expected<QFunctionPointer> NetworkTransfers::entry(const char *symbol) {
  static LibraryOnDemand library(QStringLiteral("libCardwellCurl.so"));
  return library.entry(symbol);
}
