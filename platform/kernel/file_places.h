// Where the program keeps its files. Run from the folder it was built in, everything lives
// beside the program. Installed (its directory cannot be written, or it sits in the
// bin/ of an installation prefix), the program sees a directory of its own per user:
// $XDG_DATA_HOME/korva, where its data files are written; profile files of that directory
// live in $XDG_CONFIG_HOME/korva. Nothing is ever moved or copied between the two.
#pragma once

#include <string>

namespace korva::kernel {

struct FilePlaces {
    std::string executable;  // the running program's file
    bool perUser = false;
    std::string data;    // the program's directory as the program sees it
    std::string config;  // where profile files of that directory are kept
    std::string shared;  // read-only files installed with the program (the help file)
};

// The environment the choice depends on.
struct PlaceEnvironment {
    std::string xdgConfigHome;  // empty: unset
    std::string xdgDataHome;
    std::string home;
};

// Decides the places for a program file; `installed` tells whether it counts as an
// installed one (see isInstalledProgram). Pure: creates nothing.
FilePlaces choosePlaces(const std::string& executable, bool installed, const PlaceEnvironment& env);

// An installed program: its directory cannot be written, or it is `PREFIX/bin` next to
// `PREFIX/share/korva` (what `cmake --install` makes, also when run by root).
bool isInstalledProgram(const std::string& executable);

// The places of this process, decided once from the running executable and the
// environment; the per-user directories are created (mode 0700) the first time, made
// private if they were not (makePrivate), and the files the program creates from then on
// are private too (umask 077).
const FilePlaces& filePlaces();

// The directory `dir` and the files in it that belong to this user lose every right of the
// group and of others (0700 and 0600 where they were 0755 and 0644): an installation into
// the user's own prefix puts the help file, and makes the directory, in the per-user data
// directory. What belongs to someone else is left alone.
void makePrivate(const std::string& dir);

// Where a profile file named by `path` is kept: a file of the per-user program directory
// lives in the configuration directory; any other path stays as it is.
std::string profileLocation(const std::string& path);
std::string profileLocation(const FilePlaces& places, const std::string& path);

}  // namespace korva::kernel
