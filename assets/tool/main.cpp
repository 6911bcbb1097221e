// quavel-assets: builds the thirty data files of the show and checks them.
//   quavel-assets OUTDIR           build every file into OUTDIR
//   quavel-assets --check DIR [--levels]   decode the files in DIR with the program's loaders
//                                  and hold the songs to the mix and writing checks (--levels:
//                                  print every song's level plot too; --writing, which added
//                                  the writing checks while the songs were rewritten, is kept
//                                  and does nothing more)
//   quavel-assets --sheet OUT.png [--dir DIR]   draw a contact sheet of the art
#include <cstdio>
#include <filesystem>
#include <string>

#include "host/command_line.h"
#include "tool/assets.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  CLI::App app{"Builds and checks the data files quavel.001 .. quavel.030"};
  std::string out_dir, check_dir, sheet, sheet_dir = ".";
  app.add_option("outdir", out_dir, "Folder to build the data files into");
  app.add_option("--check", check_dir, "Check the built files in this folder");
  app.add_option("--sheet", sheet, "Draw a contact sheet of the art to this PNG file");
  app.add_option("--dir", sheet_dir, "Folder of built files for --sheet");
  bool levels = false;
  app.add_flag("--levels", levels, "With --check: print each song's level every 3.2 s");
  bool writing = false;  // the writing checks are part of --check: kept for the scripts
  app.add_flag("--writing", writing, "With --check: no more than --check (it holds the writing)");
  if (auto code = quavel::host::ParseCommandLine(app, "quavel-assets", argc, argv)) return *code;

  bool ok = true;
  if (!out_dir.empty()) {
    std::error_code ec;
    fs::create_directories(out_dir, ec);
    if (ec) {
      std::fprintf(stderr, "quavel-assets: cannot create %s: %s\n", out_dir.c_str(),
                   ec.message().c_str());
      return 1;
    }
    ok = quavel::assets::BuildMusic(out_dir) && ok;
    ok = quavel::assets::BuildArt(out_dir) && ok;
  }
  if (!check_dir.empty()) {
    bool music = quavel::assets::CheckMusic(check_dir, levels);
    bool art = quavel::assets::CheckArt(check_dir);
    ok = music && art && ok;
    std::fprintf(stderr, "quavel-assets: check of %s %s\n", check_dir.c_str(),
                 music && art ? "passed" : "FAILED");
  }
  if (!sheet.empty()) ok = quavel::assets::DrawSheet(sheet_dir, sheet) && ok;
  if (out_dir.empty() && check_dir.empty() && sheet.empty()) {
    std::fputs(app.help().c_str(), stderr);
    return 2;
  }
  return ok ? 0 : 1;
}
