// The cloud and sign-in clients' answers past the JSON parse: the first
// byte picks the interpreter, the rest is the answer. 0 the entries of a
// listing answer and 1 those of a shared-folder answer (the file storage
// client), 2 a token answer of the sign-in, 3 an answer of the drive
// client read into its tree, with its members' texts. Nothing may crash,
// overrun or hang; listed names are terminated.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "library/core/LProcess.h"
#include "library/net/LCloud.h"
#include "library/net/LDropBox.h"
#include "library/net/LGoogleDriveRequests.h"
#include "library/net/LJSON.h"
#include "library/net/LMicrosoftAuth.h"
#include "tests/fuzz/FuzzFiles.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzFilesUseOwnHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536)
        return 0;
    const int kind = data[0] % 4;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    LProcessInterfaceVoid process;
    if (kind <= 1) {
        LJSONValueNamedTemplate<char> root;
        if (root.Read(process, text.c_str()) != LProcessResultDone)
            return 0;
        const LJSONValueTemplate<char>* entries = root.GetMember(kind == 0 ? "entries" : "shared_folders");
        LList<LCloudFile> list;
        if (kind == 0)
            LDropBox::FileEntriesRead(process, entries ? *entries : root, list);
        else
            LDropBox::SharedFolderEntriesRead(process, entries ? *entries : root, list);
        for (const LCloudFile* f = list.GetHead(); f; f = f->next)
            if (strnlen(f->szName, sizeof f->szName) == sizeof f->szName ||
                strnlen(f->szPath, sizeof f->szPath) == sizeof f->szPath)
                __builtin_trap();
        list.Clear();
        return 0;
    }
    if (kind == 2) {
        LStringLongTemplate<char> access, refresh;
        LDateTime expires;
        LMicrosoftAuthAccessTokenParse(process, access, expires, refresh, text.c_str());
        return 0;
    }
    LStringLongTemplate<char> answer(text.c_str());
    LJSONValueNamedTemplate<char> root;
    if (LGoogleDriveParse(process, answer, root) != 0)
        return 0;
    char out[260];
    for (const char* name : {"id", "name", "mimeType", "nextPageToken", "webViewLink"}) {
        LGoogleDriveGetString(&root, name, out);
        if (strnlen(out, sizeof out) == sizeof out)
            __builtin_trap();
    }
    if (const LJSONValueTemplate<char>* files = root.GetMember("files"))
        for (uint64_t i = 0; i < files->GetElementCount(); ++i) {
            LGoogleDriveGetString(files->GetElement(i), "id", out);
            LGoogleDriveGetString(files->GetElement(i), "name", out);
        }
    return 0;
}
