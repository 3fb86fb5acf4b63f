// Picture scenes: the picture is averaged once onto cells four times finer than the
// statistics grid, so a frame costs no more than the built-in scene.
#include "photo_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vyr3a_tools {

PictureScene::PictureScene(const Picture& pic, std::string name, double view_fov)
    : name_(std::move(name)), fov_(view_fov) {
    std::vector<double> g = picture_grid(pic, 0, 0, 1, 1, kCellsX, kCellsY);
    cells_.resize(static_cast<size_t>(kCellsX) * kCellsY);
    for (size_t i = 0; i < cells_.size(); ++i) cells_[i] = Vec3{g[3 * i], g[3 * i + 1], g[3 * i + 2]};
}

namespace {

// The cell of coordinate c (0..1 of the picture) among n, edges held beyond the picture.
int cell(double c, int n) {
    const double x = c * n;
    return x <= 0 ? 0 : (x >= n ? n - 1 : static_cast<int>(x));
}

}  // namespace

Vec3 PictureScene::reflectance(double u, double v) const {
    return cells_[static_cast<size_t>(cell(0.5 + (v - 0.5) / fov_, kCellsY)) * kCellsX +
                  cell(0.5 + (u - 0.5) / fov_, kCellsX)];
}

namespace {

std::string base_name(const std::string& path) {
    size_t s = path.find_last_of('/');
    return s == std::string::npos ? path : path.substr(s + 1);
}

}  // namespace

void pair_geometry(Rig& rig) {
    rig.cam[1].fov = rig.cam[0].fov;
    rig.fov_ratio_32 = 32;
    rig.fix_map_ratio = 1;
    const int32_t identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::copy(identity, identity + 9, rig.matrix);
}

bool photo_scenes(const Rig& rig, const std::string& left, const std::string& right,
                  std::shared_ptr<const Scene> out[2], std::string& err) {
    // One picture at a time: each is reduced to its scene's cells before the next is read.
    Picture a;
    if (!load_picture(left, a, err)) return false;
    if (right.empty()) {
        const double widest = std::max(rig.cam[0].fov, rig.cam[1].fov);
        out[0] = out[1] = std::make_shared<PictureScene>(a, "photograph " + base_name(left), widest);
        return true;
    }
    const std::string name = "stereo pair " + base_name(left) + " + " + base_name(right);
    Rig side_by_side = rig;
    pair_geometry(side_by_side);
    out[0] = std::make_shared<PictureScene>(a, name, side_by_side.cam[0].fov);
    a = Picture{};
    Picture b;
    if (!load_picture(right, b, err)) return false;
    out[1] = std::make_shared<PictureScene>(b, name, side_by_side.cam[1].fov);
    return true;
}

}  // namespace vyr3a_tools
