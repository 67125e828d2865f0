#pragma once
  #  include <map>                         // found: spaced include
struct MVPlanted {
    std::unordered_map<int, int> byId;     // found: a container
    mystd::string notStd;
    std::stringbuilder notAContainer;
    LVector<std::u16string> units;         // found: a string inside our own vector
};
