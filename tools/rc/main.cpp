// korva-rc: compiles a resource script and the images it names into a C++ source file.
//
//   korva-rc SCRIPT -o OUTPUT.cpp [-d DEPFILE]
//
// Errors are printed as "SCRIPT:LINE: error: ..." and end the run with status 1; the output
// is then left untouched, so the build fails until the script is mended.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/rc/emit.h"
#include "tools/rc/ids.h"
#include "tools/rc/images.h"
#include "tools/rc/parser.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: korva-rc SCRIPT -o OUTPUT.cpp [-d DEPFILE]\n");
    return 2;
}

int report(const std::string& script, int line, const std::string& message) {
    if (line > 0) {
        std::fprintf(stderr, "%s:%d: error: %s\n", script.c_str(), line, message.c_str());
    } else {
        std::fprintf(stderr, "%s: error: %s\n", script.c_str(), message.c_str());
    }
    return 1;
}

// Writes beside the target and renames, so that an interrupted build leaves no half file.
bool writeFile(const std::string& path, const std::string& text) {
    std::string temp = path + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out) return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    return !ec;
}

// Make's syntax: spaces and '#' in paths need escaping.
std::string depPath(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (c == ' ' || c == '#') out += '\\';
        if (c == '$') out += '$';
        out += c;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::string script, output, depfile;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-o" && i + 1 < argc) {
            output = argv[++i];
        } else if (arg == "-d" && i + 1 < argc) {
            depfile = argv[++i];
        } else if (!arg.empty() && arg[0] != '-' && script.empty()) {
            script = arg;
        } else {
            return usage();
        }
    }
    if (script.empty() || output.empty()) return usage();

    std::ifstream in(script, std::ios::binary);
    if (!in) return report(script, 0, "cannot read the script");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    korva::rc::ParseResult parsed = korva::rc::parseScript(text);
    if (parsed.error) return report(script, parsed.error->line, parsed.error->message);

    std::vector<std::string> inputs;
    std::string baseDir = std::filesystem::path(script).parent_path().string();
    if (baseDir.empty()) baseDir = ".";
    std::string errorFile = script;
    if (auto error = korva::rc::applyIdHeaders(parsed.script, baseDir, inputs, errorFile)) {
        return report(errorFile, error->line, error->message);
    }
    if (auto error = korva::rc::loadImages(parsed.script, baseDir, inputs)) {
        return report(script, error->line, error->message);
    }

    if (!writeFile(output, korva::rc::emitCpp(parsed.script, script, output))) {
        return report(script, 0, "cannot write " + output);
    }
    if (!depfile.empty()) {
        std::string deps = depPath(output) + ":";
        std::vector<std::string> seen;
        for (const std::string& file : inputs) {
            if (std::find(seen.begin(), seen.end(), file) != seen.end()) continue;
            seen.push_back(file);
            deps += " \\\n  " + depPath(file);
        }
        deps += "\n";
        if (!writeFile(depfile, deps)) return report(script, 0, "cannot write " + depfile);
    }
    return 0;
}
