// PNG frames by their contents: every channel of every pixel where it belongs, checked with
// libpng's own simplified reader and writer rather than with our pair (a fault made in both
// would cancel out in a round trip).
#include <gtest/gtest.h>
#include <png.h>

#include <vector>

#include "host/png.h"
#include "support/machine_fixture.h"

namespace quavel::host {
namespace {

// Red, green and blue apart in every pixel, and no two pixels alike.
const std::vector<uint32_t> kPixels = {0x102030, 0xFF0000, 0x00FF00, 0x0000FF, 0x7F8001, 0xA5C3E1};
constexpr int kWidth = 3, kHeight = 2;

TEST(Png, WrittenPixelsReadBackChannelByChannel) {
  testing::TempDir dir;
  auto file = dir.path() / "six.png";
  std::string error;
  ASSERT_TRUE(WritePng(file, kPixels.data(), kWidth, kHeight, &error)) << error;

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, file.c_str())) << image.message;
  EXPECT_EQ(image.width, static_cast<png_uint_32>(kWidth));
  EXPECT_EQ(image.height, static_cast<png_uint_32>(kHeight));
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) << image.message;
  ASSERT_EQ(rgb.size(), kPixels.size() * 3);
  for (size_t i = 0; i < kPixels.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rgb[i * 3], kPixels[i] >> 16) << "red";
    EXPECT_EQ(rgb[i * 3 + 1], (kPixels[i] >> 8) & 0xFF) << "green";
    EXPECT_EQ(rgb[i * 3 + 2], kPixels[i] & 0xFF) << "blue";
  }
}

TEST(Png, ReadGivesRedGreenBlueOfAnotherWritersFile) {
  testing::TempDir dir;
  std::vector<uint8_t> rgb;
  for (uint32_t p : kPixels)
    rgb.insert(rgb.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                           static_cast<uint8_t>(p)});
  for (bool alpha : {false, true}) {
    SCOPED_TRACE(alpha ? "RGBA" : "RGB");
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < kPixels.size(); ++i) {
      bytes.insert(bytes.end(), rgb.begin() + 3 * i, rgb.begin() + 3 * i + 3);
      if (alpha) bytes.push_back(0xFF);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kWidth;
    image.height = kHeight;
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    auto file = dir.path() / (alpha ? "rgba.png" : "rgb.png");
    ASSERT_TRUE(png_image_write_to_file(&image, file.c_str(), 0, bytes.data(), 0, nullptr))
        << image.message;
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    std::string error;
    ASSERT_TRUE(ReadPng(file, &pixels, &w, &h, &error)) << error;
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    EXPECT_EQ(pixels, kPixels);
  }
}

}  // namespace
}  // namespace quavel::host
