/*
 * Converts between rows of 32-bit pixels and PNG files through libpng, one row at a time by way of
 * a byte buffer of three bytes a pixel. Writing and reading share a shape: open the file, make
 * libpng's two structures, set the error jump, then stream the rows. A failure at any stage frees
 * what exists, leaves a reason through Fail and returns false.
 */
#include "host/png.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace quavel::host {

namespace {
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// A caller that wants no reason passes null, so the pointer is tested here once for both
// directions.
void Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
}
}  // namespace

bool WritePng(const std::filesystem::path& path, const uint32_t* pixels, int width, int height,
              std::string* error) {
  // Tested before the file is opened, because "wb" would already have emptied an existing one.
  if (width <= 0 || height <= 0) {
    Fail(error, "empty picture");
    return false;
  }
  File f(std::fopen(path.c_str(), "wb"));
  if (!f) {
    Fail(error, path.string() + ": cannot be written");
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    // Also reached when only the info structure failed; libpng's destroy call accepts null for
    // either.
    png_destroy_write_struct(&png, &info);
    Fail(error, "libpng: out of memory");
    return false;
  }
  // Built before setjmp, so that a jump back from a libpng error skips no destructor and the
  // buffer is freed on return.
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  // With no error handler given, libpng reports a failure in the calls below by jumping back here,
  // where setjmp then returns nonzero.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    Fail(error, path.string() + ": write error");
    return false;
  }
  png_init_io(png, f.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const uint32_t* src = pixels + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      // The top byte is dropped: 0x00123456 becomes 0x12, 0x34, 0x56.
      row[x * 3] = static_cast<uint8_t>(src[x] >> 16);
      row[x * 3 + 1] = static_cast<uint8_t>(src[x] >> 8);
      row[x * 3 + 2] = static_cast<uint8_t>(src[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // What libpng wrote sits in the stream's buffer until the close (a full disk fails there).
  if (std::fclose(f.release()) != 0) {
    Fail(error, path.string() + ": write error");
    return false;
  }
  return true;
}

bool WritePng(const std::filesystem::path& path, const platform::Frame& frame, std::string* error) {
  return WritePng(path, frame.pixels.data(), frame.width, frame.height, error);
}

bool ReadPng(const std::filesystem::path& path, std::vector<uint32_t>* pixels, int* width,
             int* height, std::string* error) {
  File f(std::fopen(path.c_str(), "rb"));
  if (!f) {
    Fail(error, path.string() + ": cannot be read");
    return false;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_read_struct(&png, &info, nullptr);
    Fail(error, "libpng: out of memory");
    return false;
  }
  std::vector<uint8_t> row;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    Fail(error, path.string() + ": not a readable PNG file");
    return false;
  }
  png_init_io(png, f.get());
  png_read_info(png, info);
  // These four bring palette, grey, 16-bit and alpha pictures to 8-bit RGB, the three bytes a
  // pixel that the loop below relies on.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_strip_alpha(png);
  // Applies the conversions to info; the row size asked for below would otherwise be that of the
  // stored format.
  png_read_update_info(png, info);
  int w = static_cast<int>(png_get_image_width(png, info));
  int h = static_cast<int>(png_get_image_height(png, info));
  row.resize(png_get_rowbytes(png, info));
  pixels->assign(static_cast<size_t>(w) * h, 0);
  for (int y = 0; y < h; ++y) {
    png_read_row(png, row.data(), nullptr);
    for (int x = 0; x < w; ++x)
      (*pixels)[static_cast<size_t>(y) * w + x] =
          (static_cast<uint32_t>(row[x * 3]) << 16) | (row[x * 3 + 1] << 8) | row[x * 3 + 2];
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  *width = w;
  *height = h;
  return true;
}

}  // namespace quavel::host
