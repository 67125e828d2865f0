#pragma once

// A cloud service held in memory, reached only through LCloud: folders and
// files by path, the listings asked for, folders whose listing fails, the
// sign-in answers in turn, and the bytes of every upload.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "library/core/LProcess.h"
#include "library/net/LCloud.h"

namespace mvtest {

class MemoryCloud : public LCloud {
public:
    struct Node {
        bool folder = false;
        std::string bytes;
        uint64_t size = 0;
    };

    explicit MemoryCloud(LCloudServiceNameType type = LCloudServiceDropbox) : LCloud(type) { nodes["/"].folder = true; }

    void AddFolder(const std::string& path) { nodes[path].folder = true; }
    void AddFile(const std::string& path, uint64_t size)
    {
        Node& n = nodes[path];
        n.folder = false;
        n.size = size;
    }
    void AddFileBytes(const std::string& path, const std::string& bytes)
    {
        Node& n = nodes[path];
        n.folder = false;
        n.bytes = bytes;
        n.size = bytes.size();
    }
    void Remove(const std::string& path) { nodes.erase(path); }

    static std::string Parent(const std::string& path)
    {
        const size_t slash = path.rfind('/');
        return slash == 0 ? "/" : path.substr(0, slash);
    }

    int TestAuthorizationStatus(LProcessInterface& pi, LCloudAuthResult& result, LCloudAuthScope scope) override
    {
        calls.push_back("test");
        scopes.push_back(scope);
        if (authAnswers.empty()) {
            result = LCloudAuthAuthorized;
            return 0;
        }
        result = authAnswers.front();
        authAnswers.erase(authAnswers.begin());
        if (pi.IsToStop())
            return 1;
        return result == LCloudAuthAuthorized ? 0 : 2;
    }
    int AuthorizeApplication(LProcessInterface& pi, LCloudAuthScope scope) override
    {
        calls.push_back("authorize");
        scopes.push_back(scope);
        return authorizeResult;
    }
    int DeAuthorizeApplication() override { return 0; }
    int UploadFile(LProcessInterface&, const char* remotePath, const char* localPath, char*, bool overwrite,
                   char*) override
    {
        calls.push_back(std::string("upload ") + remotePath);
        if (failTransfers)
            return 2;
        std::ifstream in(localPath, std::ios::binary);
        if (!in)
            return 2;
        std::stringstream text;
        text << in.rdbuf();
        uploadOverwrite = overwrite;
        AddFileBytes(remotePath, text.str());
        return 0;
    }
    int DownloadFile(LProcessInterface&, const char* remotePath, const char* localPath, unsigned,
                     const char*) override
    {
        calls.push_back(std::string("download ") + remotePath);
        auto it = nodes.find(remotePath);
        if (failTransfers || it == nodes.end() || it->second.folder)
            return 2;
        std::ofstream out(localPath, std::ios::binary | std::ios::trunc);
        out << it->second.bytes;
        return out ? 0 : 2;
    }
    int Delete(LProcessInterface&, const char* remotePath, unsigned) override
    {
        return nodes.erase(remotePath) ? 0 : 2;
    }
    int TestFileExists(LProcessInterface&, const char* remotePath) override
    {
        return nodes.count(remotePath) ? 0 : 2;
    }
    int GetFileList(LProcessInterface& pi, const char* folder, LList<LCloudFile>& list) override
    {
        listed.push_back(folder);
        const std::string parent = folder;
        for (const auto& [path, node] : nodes) {
            if (path == "/" || Parent(path) != parent)
                continue;
            const std::string name = path.substr(path.rfind('/') + 1);
            list.AddTail(new LCloudFile(name.c_str(), path.c_str(), node.folder, node.folder ? 0 : node.size, ""));
            // A failing listing leaves what it had read so far.
            if (failing.count(parent))
                return 2;
        }
        if (pi.IsToStop())
            return 1;
        return failing.count(parent) ? 2 : 0;
    }

    std::map<std::string, Node> nodes;
    std::vector<std::string> listed;
    std::map<std::string, bool> failing;
    std::vector<LCloudAuthResult> authAnswers; // then authorised
    int authorizeResult = 0;
    bool failTransfers = false;
    bool uploadOverwrite = false;
    std::vector<std::string> calls;
    std::vector<int> scopes;
};

} // namespace mvtest
