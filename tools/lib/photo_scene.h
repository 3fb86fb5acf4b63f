// Photographs as scenes: a picture stands for what the widest camera of the rig sees (the
// main camera on the tele rig, the second one on an ultra-wide rig); a narrower camera sees
// its middle. For a stereo pair each camera has its own picture, covering its whole view.
// Pictures of any size and shape are scaled to the view (stretched to its 4:3 frame); the
// picture's linear light values are the reflectances the light schedule acts on.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "picture.h"
#include "sim_model.h"

namespace vyr3a_tools {

class PictureScene final : public Scene {
public:
    // `view_fov`: the part of the main camera's view the picture covers (1: the main camera's
    // view exactly; 1.5: a view 1.5x wider, as an ultra-wide second camera sees).
    PictureScene(const Picture& pic, std::string name, double view_fov);
    std::string name() const override { return name_; }
    Vec3 reflectance(double u, double v) const override;

private:
    static constexpr int kCellsX = 4 * kGridX, kCellsY = 4 * kGridY;
    std::string name_;
    double fov_;
    std::vector<Vec3> cells_;
};

// A stereo pair comes from two cameras side by side with one field of view: the rig's second
// camera takes the main camera's view, and the library is told so (identity mapping, field-
// of-view ratio 1). The cameras' sensors and control loops stay the rig's.
void pair_geometry(Rig& rig);

// The scenes of one photograph (both cameras share it) or of a stereo pair (one each), for
// the rig's cameras (for a pair, `rig` as pair_geometry leaves it). False with `err` ("<path>: <why>") when a picture
// cannot be read.
bool photo_scenes(const Rig& rig, const std::string& left, const std::string& right,
                  std::shared_ptr<const Scene> out[2], std::string& err);

}  // namespace vyr3a_tools
