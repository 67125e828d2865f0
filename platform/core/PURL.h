#pragma once

#include <string>

#include "platform/core/PObject.h"
#include "platform/core/PString.h"

// A file URL: an absolute POSIX path.
class PURL : public PObject {
public:
    const char* GetPath() const { return m_path.c_str(); }

private:
    friend struct PURLFactory;
    explicit PURL(std::string path) : m_path(std::move(path)) {}

    std::string m_path;
};

// A file URL for a POSIX path; a relative path is taken against the
// current folder. Null for a null or empty path.
PRef<PURL> PURLCreateWithFileSystemPath(const char* path);
// A file URL from its text: "file:///path" or "file://localhost/path",
// percent escapes decoded. Null for other schemes or hosts, a relative
// path or an escape that decodes to a zero byte.
PRef<PURL> PURLCreateWithString(const char* text);
// The POSIX path as a platform string; null for a null URL or a path that
// is not UTF-8.
PRef<PString> PURLCopyFileSystemPath(const PURL* url);
// The POSIX path; the empty text for a null URL.
const char* PURLGetPath(const PURL* url);
