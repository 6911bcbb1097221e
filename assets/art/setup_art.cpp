// quavel.016, the setup screen: a radio front with the title plate, the seven devices as lit
// switches, the figure's track with the rate dial under it, and the key line; quavel.002,
// the figure that runs along the track.
#include <cmath>

#include "art/check.h"
#include "art/style.h"

namespace quavel::art {

namespace {

// The places the show relies on (check.h): it clears the figure's track, columns 100..199
// of rows 125..168, as the figure moves, and lights device n in palette entry 200 + n.
using namespace place;

const char* kDevices[7] = {
    "Sound Blaster Pro", "Sound Blaster Pro stereo",     "DAC on LPT1",
    "DAC on LPT2",       "Stereo DACs on LPT1 and LPT2", "Sound Blaster (low speed)",
    "Sound Blaster 16"};

std::vector<SpriteFrame> FigureFrames(const Indexer* ix, std::vector<Rgb>* colours) {
  std::vector<SpriteFrame> frames;
  for (int f = 0; f < kFigureFrames; ++f) {
    Canvas c(kFigureWidth, kFigureMaxRows);
    cairo_t* cr = c.cr();
    FigureStyle st;
    DrawFigure(cr, 13.5, 42.5, 1.0, 2 * M_PI * f / kFigureFrames, 1.0, st);
    if (colours) {
      auto v = CanvasColours(c);
      colours->insert(colours->end(), v.begin(), v.end());
    }
    if (ix) frames.push_back(FrameFromCanvas(c, *ix));
  }
  return frames;
}

// The radio's body: a deep violet panel with a vertical sheen.
void DrawPanel(cairo_t* cr) {
  cairo_pattern_t* bg = cairo_pattern_create_linear(0, 0, 0, 200);
  cairo_pattern_add_color_stop_rgb(bg, 0, 0.10, 0.06, 0.22);
  cairo_pattern_add_color_stop_rgb(bg, 0.5, 0.05, 0.04, 0.14);
  cairo_pattern_add_color_stop_rgb(bg, 1, 0.02, 0.02, 0.07);
  PaintWith(cr, bg);
  Grooves(cr, 0.018);
  ChromeFrame(cr, 4, 4, 312, 192, 3, 8);
}

// The title plate with its two screws, and the screen's subtitle under it.
void DrawTitlePlate(cairo_t* cr) {
  RoundRect(cr, 100, 7, 120, 21, 5);
  cairo_pattern_t* plate = cairo_pattern_create_linear(0, 7, 0, 28);
  cairo_pattern_add_color_stop_rgb(plate, 0, 0.30, 0.30, 0.42);
  cairo_pattern_add_color_stop_rgb(plate, 1, 0.08, 0.07, 0.16);
  FillWith(cr, plate, true);
  SetRgb(cr, 0xc8d0ff, 0.6);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  TextPath(cr, Face::SansBold, 18, 160, 24.5, "QUAVEL", 1);
  FillWith(cr, ChromeGradient(11, 25), true);
  SetRgb(cr, 0x140c28, 0.8);
  cairo_set_line_width(cr, 0.7);
  cairo_stroke(cr);
  for (int side = 0; side < 2; ++side) {  // screws
    double sx = side ? 212 : 108;
    SetRgb(cr, 0x8890b0);
    cairo_arc(cr, sx, 17.5, 2.2, 0, 2 * M_PI);
    cairo_fill(cr);
    SetRgb(cr, 0x202030);
    cairo_set_line_width(cr, 0.8);
    cairo_move_to(cr, sx - 1.5, 17.5);
    cairo_line_to(cr, sx + 1.5, 17.5);
    cairo_stroke(cr);
  }
  SetRgb(cr, 0x8080b8);
  DrawText(cr, Face::Sans, 7, 160, 37, "SOUND DEVICE AND MIXING RATE", 1);
}

// The device switches: a lamp and a label each, both in the entry the show recolours:
// dark on a light steel plate, lit green when chosen.
void DrawDeviceSwitches(cairo_t* cr, Mask (&lamp_text)[7]) {
  const double menu_y = 52, step = 10;
  SetRgb(cr, 0x9aa0d0);
  DrawText(cr, Face::SansBold, 6.5, 14, 44, "DEVICE", 0);
  for (int n = 0; n < 7; ++n) {
    double y = menu_y + n * step;
    RoundRect(cr, 26, y - 4.5, 160, 9, 2);
    cairo_pattern_t* st = cairo_pattern_create_linear(0, y - 4.5, 0, y + 4.5);
    // Bright enough that both the dark labels and the chosen one's green read on it.
    cairo_pattern_add_color_stop_rgb(st, 0, 1.00, 1.00, 1.00);
    cairo_pattern_add_color_stop_rgb(st, 0.5, 0.90, 0.91, 0.97);
    cairo_pattern_add_color_stop_rgb(st, 1, 0.72, 0.72, 0.84);
    FillWith(cr, st);
    // Lamp bezel.
    cairo_arc(cr, 18, y, 3.8, 0, 2 * M_PI);
    FillWith(cr, ChromeGradient(y - 3.8, y + 3.8));
    cairo_t* m = lamp_text[n].cr();
    cairo_set_source_rgba(m, 0, 0, 0, 1);
    cairo_arc(m, 18, y, 2.5, 0, 2 * M_PI);
    cairo_fill(m);
    DrawText(m, Face::SansBold, 8, 30, y + 3, kDevices[n]);
  }
}

// A speaker grille on the right.
void DrawSpeaker(cairo_t* cr) {
  double gx = 254, gy = 80, gr = 38;
  cairo_arc(cr, gx, gy, gr + 3, 0, 2 * M_PI);
  FillWith(cr, ChromeGradient(gy - gr - 3, gy + gr + 3));
  cairo_arc(cr, gx, gy, gr, 0, 2 * M_PI);
  cairo_pattern_t* cone = cairo_pattern_create_radial(gx - 10, gy - 12, 2, gx, gy, gr);
  cairo_pattern_add_color_stop_rgb(cone, 0, 0.22, 0.16, 0.36);
  cairo_pattern_add_color_stop_rgb(cone, 1, 0.04, 0.03, 0.09);
  FillWith(cr, cone);
  for (int yy = -35; yy <= 35; yy += 5)
    for (int xx = -35; xx <= 35; xx += 5) {
      double ox = xx + ((yy / 5) % 2 ? 2.5 : 0);
      if (ox * ox + yy * yy > 34 * 34) continue;
      cairo_arc(cr, gx + ox, gy + yy, 1.2, 0, 2 * M_PI);
      SetRgb(cr, 0x000000, 0.75);
      cairo_fill(cr);
    }
  // A small badge on the grille.
  RoundRect(cr, gx - 16, gy - 5, 32, 10, 3);
  FillWith(cr, ChromeGradient(gy - 5, gy + 5));
  SetRgb(cr, 0x301040);
  DrawText(cr, Face::SansBold, 6.5, gx, gy + 2.4, "HI-FI", 1);
}

// The figure's track: a bezel outside the cleared rectangle, black inside; its labels
// either side.
void DrawTrack(cairo_t* cr) {
  ChromeFrame(cr, kTrackX, kTrackY, kTrackW, kTrackH, 3, 2);
  cairo_rectangle(cr, kTrackX, kTrackY, kTrackW, kTrackH);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_fill(cr);
  SetRgb(cr, 0x9aa0d0);
  DrawText(cr, Face::SansBold, 7, 16, 134, "MIXING RATE", 0);
  SetRgb(cr, 0x6a70a0);
  DrawText(cr, Face::Sans, 6.5, 16, 145, "left / right", 0);
  DrawText(cr, Face::Sans, 6.5, 16, 154, "to change", 0);
  // The runner's shadow side: a little stage light at the right of the track.
  SetRgb(cr, 0x9aa0d0);
  DrawText(cr, Face::SansBold, 7, 214, 142, "FASTER", 0);
  DrawText(cr, Face::SansBold, 7, 214, 152, "IS FINER", 0);
}

// The rate dial under the track: eight marks under the figure's eight places and a
// wedge that grows towards the high rates.
void DrawRateDial(cairo_t* cr) {
  double dial_y = 177;
  cairo_move_to(cr, kTrackX, dial_y + 6);
  cairo_line_to(cr, kTrackX + kTrackW, dial_y + 6);
  cairo_line_to(cr, kTrackX + kTrackW, dial_y);
  cairo_close_path(cr);
  cairo_pattern_t* wedge = cairo_pattern_create_linear(kTrackX, 0, kTrackX + kTrackW, 0);
  cairo_pattern_add_color_stop_rgb(wedge, 0, 0.15, 0.45, 0.75);
  cairo_pattern_add_color_stop_rgb(wedge, 0.6, 0.85, 0.30, 0.70);
  cairo_pattern_add_color_stop_rgb(wedge, 1, 1.0, 0.70, 0.20);
  FillWith(cr, wedge);
  for (int l = 0; l < 8; ++l) {
    double x = kTrackX + 10 * l + 15 + 0.5;
    SetRgb(cr, 0xd8dcff);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, x, dial_y - 4);
    cairo_line_to(cr, x, dial_y - 1);
    cairo_stroke(cr);
  }
  SetRgb(cr, 0x9aa0d0);
  DrawText(cr, Face::SansBold, 6.5, kTrackX - 4, dial_y + 6, "LOW", 2);
  DrawText(cr, Face::SansBold, 6.5, kTrackX + kTrackW + 4, dial_y + 6, "HIGH", 0);
}

// The key line at the foot: what each key does.
void DrawKeyLine(cairo_t* cr) {
  SetRgb(cr, 0xffb030);
  DrawText(cr, Face::SansBold, 7, 160, 193, "UP DOWN  device     LEFT RIGHT  rate     ENTER  start",
           1);
}

// The palette's plan: the seven menu entries dim (the show lights the chosen one), the
// track always colour 0, the figure's colours in the quantiser's sample.
void PlanSetupPalette(Indexer& ix, Mask (&lamp_text)[7]) {
  for (int n = 0; n < 7; ++n) {
    ix.Reserve(kSetupMenuEntry + n, 9, 8, 16);
    ix.PinMask(lamp_text[n], kSetupMenuEntry + n, 100);
  }
  // The track stays colour 0 whatever the quantiser does.
  for (int y = kTrackY; y < kTrackY + kTrackH; ++y)
    for (int x = kTrackX; x < kTrackX + kTrackW; ++x) ix.Pin(x, y, 0);
  std::vector<Rgb> fig;
  FigureFrames(nullptr, &fig);
  ix.AddSamples(fig, 6);
}

}  // namespace

void MakeSetup(ArtFiles& out) {
  Canvas c;
  cairo_t* cr = c.cr();
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
  DrawPanel(cr);
  DrawTitlePlate(cr);
  Mask lamp_text[7];
  DrawDeviceSwitches(cr, lamp_text);
  DrawSpeaker(cr);
  DrawTrack(cr);
  DrawRateDial(cr);
  DrawKeyLine(cr);
  Indexer ix;
  PlanSetupPalette(ix, lamp_text);
  std::vector<uint8_t> px = ix.Finish(c);
  out[16] = WriteIffPicture(px, ix.palette());
  out[2] = WriteSpriteBank(FigureFrames(&ix, nullptr));
}

}  // namespace quavel::art
