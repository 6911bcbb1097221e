// The disk's character, drawn as thick round-capped strokes so that it stays readable at
// 30 pixels wide.
#include <cmath>

#include "art/style.h"

namespace quavel::art {

namespace {
// The elbow or knee (x1, y1) and the hand or foot (x2, y2) of a limb from (x0, y0): angles
// from straight down, positive towards +x.
void Joints(double x0, double y0, double a1, double l1, double a2, double l2, double& x1,
            double& y1, double& x2, double& y2) {
  x1 = x0 + std::sin(a1) * l1, y1 = y0 + std::cos(a1) * l1;
  x2 = x1 + std::sin(a2) * l2, y2 = y1 + std::cos(a2) * l2;
}
void Limb(cairo_t* cr, double x0, double y0, double a1, double l1, double a2, double l2, double w,
          uint32_t col, double* ex = nullptr, double* ey = nullptr) {
  double x1, y1, x2, y2;
  Joints(x0, y0, a1, l1, a2, l2, x1, y1, x2, y2);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_width(cr, w);
  SetRgb(cr, col);
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  cairo_line_to(cr, x2, y2);
  cairo_stroke(cr);
  if (ex) *ex = x2, *ey = y2;
}
uint32_t Darker(uint32_t c, double f) {
  auto ch = [&](int s) { return static_cast<uint32_t>(((c >> s) & 255) * f) << s; };
  return ch(16) | ch(8) | ch(0);
}

// Where the figure's joints are for one frame, and how its limbs swing.
struct Body {
  double s;       // scale
  double moving;  // 1 when walking (pose 0), else 0
  double amp;     // the swing of the thighs, in radians
  double stride;
  double leg, shin;
  double hip_x, hip_y, sh_x, sh_y;

  Body(double cx, double feet_y, double scale, double ph, double stride_, int pose)
      : s(scale), moving(pose == 0 ? 1.0 : 0.0), stride(stride_) {
    double bob = moving * std::fabs(std::sin(ph)) * 2.0 * s * stride;
    leg = 8.2 * s, shin = 8.2 * s;
    hip_y = feet_y - (leg + shin) - 1.5 * s + bob * 0.6 - bob;
    hip_x = cx;
    double lean = moving * 0.18 * stride;
    sh_x = hip_x + std::sin(lean) * 11 * s, sh_y = hip_y - 11 * s;
    amp = 0.75 * stride * moving;
  }
  // A leg's and an arm's two angles at phase p of the walk.
  void LegAngles(double p, double* a1, double* a2) const {
    *a1 = amp * std::sin(p);
    double bend = moving * (0.25 + 1.1 * stride * std::max(0.0, -std::cos(p)));
    *a2 = *a1 - bend;
  }
  void ArmAngles(double p, double* a1, double* a2) const {
    *a1 = -0.8 * amp * std::sin(p);
    *a2 = *a1 + 0.9 * moving + (1 - moving) * 0.1;
  }
};

// Far side first, darker: the leg with its shoe, and the arm.
void DrawFarLimbs(cairo_t* cr, const Body& b, double ph, const FigureStyle& st) {
  const double s = b.s;
  double a1, a2;
  b.LegAngles(ph + M_PI, &a1, &a2);
  Limb(cr, b.hip_x, b.hip_y, a1, b.leg, a2, b.shin, 3.6 * s, Darker(st.trousers, 0.6));
  double kx, ky, fx, fy;  // the shoe sits a hair short of the shin's end
  Joints(b.hip_x, b.hip_y, a1, b.leg, a2, b.shin - 0.01, kx, ky, fx, fy);
  SetRgb(cr, Darker(st.shoes, 0.6));
  cairo_set_line_width(cr, 2.6 * s);
  cairo_move_to(cr, fx - 0.5 * s, fy);
  cairo_line_to(cr, fx + 2.5 * s, fy);
  cairo_stroke(cr);
  b.ArmAngles(ph + M_PI, &a1, &a2);
  Limb(cr, b.sh_x, b.sh_y + 1 * s, a1, 6 * s, a2, 5.5 * s, 2.8 * s, Darker(st.jacket, 0.6));
}

// The torso, with a stripe on the jacket.
void DrawTorso(cairo_t* cr, const Body& b, const FigureStyle& st) {
  const double s = b.s;
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, 6.2 * s);
  SetRgb(cr, st.jacket);
  cairo_move_to(cr, b.hip_x, b.hip_y - 1.5 * s);
  cairo_line_to(cr, b.sh_x, b.sh_y + 1.5 * s);
  cairo_stroke(cr);
  cairo_set_line_width(cr, 1.2 * s);
  SetRgb(cr, 0xfff0fa, 0.8);
  cairo_move_to(cr, b.hip_x + 1.8 * s, b.hip_y - 2 * s);
  cairo_line_to(cr, b.sh_x + 1.8 * s, b.sh_y + 2 * s);
  cairo_stroke(cr);
}

// The near leg and its shoe.
void DrawNearLeg(cairo_t* cr, const Body& b, double ph, const FigureStyle& st) {
  const double s = b.s;
  double a1, a2, fx, fy;
  b.LegAngles(ph, &a1, &a2);
  Limb(cr, b.hip_x, b.hip_y, a1, b.leg, a2, b.shin, 3.8 * s, st.trousers, &fx, &fy);
  SetRgb(cr, st.shoes);
  cairo_set_line_width(cr, 2.8 * s);
  cairo_move_to(cr, fx - 0.5 * s, fy);
  cairo_line_to(cr, fx + 2.8 * s, fy);
  cairo_stroke(cr);
}

// The head with headphones; in pose 2 it nods with `wave`.
void DrawHead(cairo_t* cr, const Body& b, const FigureStyle& st, int pose, double wave) {
  const double s = b.s;
  double hx = b.sh_x + 0.8 * s, hy = b.sh_y - 5.2 * s;
  if (pose == 2) hy += 1.0 * s * wave;
  SetRgb(cr, st.skin);
  cairo_arc(cr, hx, hy, 4.4 * s, 0, 2 * M_PI);
  cairo_fill(cr);
  SetRgb(cr, st.hair);
  cairo_arc(cr, hx - 0.6 * s, hy - 0.9 * s, 4.5 * s, M_PI * 1.02, M_PI * 1.95);
  cairo_fill(cr);
  SetRgb(cr, 0x101018);
  cairo_arc(cr, hx + 2.2 * s, hy - 0.2 * s, 0.7 * s, 0, 2 * M_PI);  // eye
  cairo_fill(cr);
  SetRgb(cr, st.phones);
  cairo_set_line_width(cr, 1.4 * s);
  cairo_arc(cr, hx, hy, 5.3 * s, M_PI * 1.05, M_PI * 1.95);
  cairo_stroke(cr);
  cairo_arc(cr, hx - 0.8 * s, hy + 0.6 * s, 1.9 * s, 0, 2 * M_PI);
  cairo_fill(cr);
}

// The near arm and its hand, raised for a wave in pose 1.
void DrawNearArm(cairo_t* cr, const Body& b, double ph, const FigureStyle& st, int pose,
                 double wave) {
  const double s = b.s;
  double fx, fy;
  if (pose == 1) {
    double up = -M_PI + 0.5 - 0.35 * std::sin(wave * 2 * M_PI);
    Limb(cr, b.sh_x, b.sh_y + 1 * s, M_PI - 0.6, 6 * s, up, 5.5 * s, 3.0 * s, st.jacket, &fx, &fy);
  } else {
    double a1, a2;
    b.ArmAngles(ph, &a1, &a2);
    Limb(cr, b.sh_x, b.sh_y + 1 * s, a1, 6 * s, a2, 5.5 * s, 3.0 * s, st.jacket, &fx, &fy);
  }
  SetRgb(cr, st.skin);
  cairo_arc(cr, fx, fy, 1.5 * s, 0, 2 * M_PI);
  cairo_fill(cr);
}

}  // namespace

void DrawFigure(cairo_t* cr, double cx, double feet_y, double s, double ph, double stride,
                const FigureStyle& st, int pose, double wave) {
  Body b(cx, feet_y, s, ph, stride, pose);
  DrawFarLimbs(cr, b, ph, st);
  DrawTorso(cr, b, st);
  DrawNearLeg(cr, b, ph, st);
  DrawHead(cr, b, st, pose, wave);
  DrawNearArm(cr, b, ph, st, pose, wave);
}

}  // namespace quavel::art
