#pragma once

// Stand-ins for the decoder components: shell scripts written by the test
// into a folder that becomes the whole PATH for the test's life, so that no
// real decoder of the machine answers instead. A stand-in logs its
// arguments, one a line, and writes its output.

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace soundtest {

class StandInPath {
public:
    explicit StandInPath(const std::string& folder) : m_folder(folder)
    {
        mkdir(folder.c_str(), 0700);
        if (const char* old = getenv("PATH"))
            m_old = old, m_had = true;
        setenv("PATH", folder.c_str(), 1);
    }
    ~StandInPath()
    {
        if (m_had)
            setenv("PATH", m_old.c_str(), 1);
        else
            unsetenv("PATH");
    }
    StandInPath(const StandInPath&) = delete;
    StandInPath& operator=(const StandInPath&) = delete;

    // A program name whose script logs "$@" to name.log and runs body
    // (which names its programs by absolute path: PATH holds only this
    // folder).
    std::string Add(const std::string& name, const std::string& body)
    {
        const std::string path = m_folder + "/" + name;
        std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << Log(name)
                            << "'\n"
                            << body << "\n";
        chmod(path.c_str(), 0755);
        return path;
    }
    std::string Log(const std::string& name) const { return m_folder + "/" + name + ".log"; }
    std::vector<std::string> Arguments(const std::string& name) const
    {
        std::ifstream in(Log(name));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    const std::string& Folder() const { return m_folder; }

private:
    std::string m_folder;
    std::string m_old;
    bool m_had = false;
};

// A shell word for a fixed path of the test's own (no single quotes in it).
inline std::string Quoted(const std::string& path) { return "'" + path + "'"; }

} // namespace soundtest
