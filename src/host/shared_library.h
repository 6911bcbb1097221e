#pragma once
// A shared library that the host opens at run time rather than links, and its functions
// found by name. A function pointer takes the type of the library's own header (a decltype
// of the function), so a call goes through the same signature as a linked one would.
//
// The library is never closed: the callers keep what it hands out (threads, keys, states)
// until the process ends, and opening it again only counts a reference.
#include <dlfcn.h>

#include <string>

namespace quavel::host {

class SharedLibrary {
 public:
  // False with error() = "<what> cannot be loaded (<file>): <reason>".
  bool Open(const std::string& file, const std::string& what) {
    lib_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (lib_) return true;
    const char* why = dlerror();
    error_ = what + " cannot be loaded (" + file + "): " + (why ? why : "not found");
    return false;
  }
  // False, with missing() naming the symbol, when the library lacks it.
  template <typename F>
  bool Find(F& fn, const char* symbol) {
    void* p = dlsym(lib_, symbol);
    if (!p) {
      missing_ = symbol;
      return false;
    }
    fn = reinterpret_cast<F>(p);
    return true;
  }
  const std::string& error() const { return error_; }
  const std::string& missing() const { return missing_; }

 private:
  void* lib_ = nullptr;
  std::string error_;
  std::string missing_;
};

}  // namespace quavel::host
