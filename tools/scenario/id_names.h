// The names of resources/ids.h, which scenario scripts may use for control and command
// ids; the table is generated from the header at build time (id_table.cpp).
#pragma once

#include <cstddef>
#include <string_view>

namespace korva::scenario {

struct IdName {
    const char* name;
    long long id;
};

extern const IdName kIdNames[];
extern const size_t kIdNameCount;

// The id named `name`; false when resources/ids.h has no such name.
bool idOfName(std::string_view name, long long& id);

}  // namespace korva::scenario
