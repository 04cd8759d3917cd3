#pragma once
// The MIME type of an attachment, found from its file name.
#include <string>

constexpr const char kDefaultContentType[] = "application/octet-stream";

// The name's extension is the text from its first period on (".log" for
// Diagnostic.log, ".b.txt" for a.b.txt). It is looked up in the registry's
// HKEY_CLASSES_ROOT; a .log the registry does not know is text/plain;
// anything else is looked up in the system's MIME types. Without a period
// or a known extension the type is kDefaultContentType.
std::string ContentTypeForFileName(const std::string& fileName);

// The "Content Type" value of HKEY_CLASSES_ROOT\<extension>; empty when the
// key or the value is missing.
std::string RegistryContentType(const std::string& extension);

// The type the system's MIME type lists give the extension (leading period
// included); empty when none knows it.
std::string SystemContentType(const std::string& extension);
