// A small software rasteriser: orthographic projection, a depth buffer,
// flat shading. Everything is computed in double in a fixed order, so the
// pixels depend on the model alone.
#include "inspector/rasterizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "model/model_objects.h"

namespace grelvin::inspector {

namespace {

// A position in view space after toView: x to the right, y up the image, and larger z nearer the
// viewer, as the depth test keeps the larger z.
struct Point3 {
    double x = 0;
    double y = 0;
    double z = 0;
};

struct Colour {
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;
};

// Distinct hues for parts; parts past the sixteenth repeat them darker.
constexpr std::array<Colour, 16> kPartColours = {{
    {230, 97, 76},
    {86, 180, 233},
    {240, 200, 60},
    {110, 190, 100},
    {200, 120, 220},
    {250, 150, 60},
    {70, 130, 200},
    {180, 220, 90},
    {230, 110, 160},
    {60, 190, 170},
    {190, 160, 110},
    {150, 150, 240},
    {220, 70, 70},
    {120, 210, 220},
    {170, 100, 60},
    {200, 200, 200},
}};
constexpr Colour kCollisionColour = {30, 220, 255};
constexpr Colour kHitBoxColour = {255, 210, 40};
constexpr Colour kPointColour = {200, 200, 200};

// The view: a turn of 45 degrees about y, then a tilt of 30 degrees about x.
constexpr double kCosYaw = 0.70710678118654752;
// At 45 degrees the sine equals the cosine, both √2/2.
constexpr double kSinYaw = 0.70710678118654752;
constexpr double kCosPitch = 0.86602540378443865;
// cos 30° = √3/2 and sin 30° = 1/2.
constexpr double kSinPitch = 0.5;

// Rotates about y first, mixing x and z while y stays. Then it rotates about x, mixing y and z.
// For (1, 0, 0): x1 = 0.707 and z1 = -0.707, giving (0.707, 0.354, -0.612).
Point3 toView(double x, double y, double z) {
    const double x1 = kCosYaw * x + kSinYaw * z;
    const double z1 = kCosYaw * z - kSinYaw * x;
    return {x1, kCosPitch * y - kSinPitch * z1, kSinPitch * y + kCosPitch * z1};
}

// Callers drop any point that fails this, so NaN or infinite coordinates never reach the framing
// or the depth buffer.
bool finite(const Point3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// part is the owning part's index, used only to choose the colour.
struct Triangle {
    std::array<Point3, 3> corners;
    std::uint32_t part;
};

struct Line {
    Point3 a;
    Point3 b;
    Colour colour;
};

struct Scene {
    std::vector<Triangle> triangles;
    std::vector<Line> lines;
    std::vector<Point3> points;
};

// The faces of the parts as the PARTS section lists them; a face listed by
// several parts is drawn once, in the colour of the first.
void addParts(const ModelStore& store, Scene& scene) {
    const std::size_t faceCount = store.faces.records.size();  // beyond: zero faces
    const std::size_t parts = partLimit(store);
    constexpr std::uint8_t kNoPart = 0xFF;
    // One byte per face: the index of the first part whose range covers it, or kNoPart.
    std::vector<std::uint8_t> owner(faceCount, kNoPart);
    for (std::size_t p = 0; p < parts; ++p) {
        // The range is taken against faceCount, the size of owner.
        const FaceRange range = partFaceRange(store.parts[p], faceCount);
        for (std::size_t j = range.begin; j < range.end; ++j) {
            std::uint8_t& slot = owner[j];
            // Only the first part that covers a face claims it; later ones leave the slot alone.
            if (slot == kNoPart) {
                slot = static_cast<std::uint8_t>(p);
            }
        }
    }
    // Held as int64 so the signed 32-bit indices compare with it directly.
    const auto vertexCount =
        static_cast<std::int64_t>(clampCount(store.vertexCount, store.vertices));
    const auto unowned = static_cast<std::size_t>(std::count(owner.begin(), owner.end(), kNoPart));
    // Reserves room for every claimed face, including any dropped below for a bad index.
    scene.triangles.reserve(faceCount - unowned);
    for (std::size_t j = 0; j < faceCount; ++j) {
        if (owner[j] == kNoPart) {
            continue;
        }
        Triangle triangle{{}, owner[j]};
        bool usable = true;
        for (std::size_t c = 0; c < 3; ++c) {
            const std::int32_t index = store.faces.records[j].indices[c];
            // A face with any index outside the vertices, or any corner that is not finite after
            // the view transform, is left out whole.
            if (index < 0 || index >= vertexCount) {
                usable = false;
                break;
            }
            const Vertex& v = store.vertices.at(static_cast<std::size_t>(index));
            triangle.corners[c] = toView(v.x, v.y, v.z);
            usable = usable && finite(triangle.corners[c]);
        }
        if (usable) {
            scene.triangles.push_back(triangle);
        }
    }
}

// Adds each collision face as its three edges. Points are first placed by the store's collision
// placement, then moved into view space. A face with any unusable corner adds no edge.
void addCollision(const ModelStore& store, Scene& scene) {
    if (store.collisionPointCount == 0) {
        return;
    }
    const CollisionPlacement placement = collisionPlacement(store);
    const std::size_t pointCount = clampCount(store.collisionPointCount, store.collisionPoints);
    // Only the points the faces use are transformed; the table may be large.
    auto point = [&](std::int16_t index, Point3& out) {
        if (index < 0 || static_cast<std::size_t>(index) >= pointCount) {
            return false;
        }
        const CollisionPoint placed = placeCollisionPoint(
            placement, store.collisionPoints.at(static_cast<std::size_t>(index)));
        out = toView(placed.x, placed.y, placed.z);
        return finite(out);
    };
    const std::size_t faces = clampCount(store.collisionFaceCount, store.collisionFaces);
    // Three lines per face, reserved before the loop.
    scene.lines.reserve(scene.lines.size() + 3 * faces);
    for (std::size_t k = 0; k < faces; ++k) {
        const auto& indices = store.collisionFaces.at(k).indices;
        std::array<Point3, 3> corners;
        // The && chain stops at the first unusable corner, so the corners after it are not
        // transformed.
        if (point(indices[0], corners[0]) && point(indices[1], corners[1]) &&
            point(indices[2], corners[2])) {
            for (std::size_t e = 0; e < 3; ++e) {
                scene.lines.push_back({corners[e], corners[(e + 1) % 3], kCollisionColour});
            }
        }
    }
}

// Hit boxes after the first become unit cubes around the image of the
// origin under their matrix, parallel to the axes. The outline joins the
// corners numbered here by bits (1: +x, 2: +y, 4: +z).
void addHitBoxes(const ModelStore& store, Scene& scene) {
    const std::size_t count = cubeLimit(store);
    // The reserve counts 12 edges for every box up to count, including those the loop passes over.
    scene.lines.reserve(scene.lines.size() + 12 * count);
    for (std::size_t j = 1; j < count; ++j) {
        const std::array<CubeCorner, 8> cube = cubeCorners(store.hitBoxes.at(j));
        std::array<Point3, 8> corners;
        for (std::size_t k = 0; k < cube.size(); ++k) {
            const CornerSigns& signs = kCubeCornerSigns[k];
            // Corner k goes to the slot its signs name: signs (+, -, +) give 1 | 4 = 5.
            const std::size_t c =
                (signs.x > 0 ? 1U : 0U) | (signs.y > 0 ? 2U : 0U) | (signs.z > 0 ? 4U : 0U);
            corners[c] = toView(cube[k].x, cube[k].y, cube[k].z);
        }
        if (!finite(corners[0]) || !finite(corners[7])) {
            continue;
        }
        // Each edge is drawn once, from its corner with the bit clear. For c = 5 only bit 2 is
        // clear, joining 5 to 7. The zero bits over all eight corners add up to 12 edges.
        for (std::size_t c = 0; c < 8; ++c) {
            for (const std::size_t bit : {1U, 2U, 4U}) {
                if ((c & bit) == 0) {
                    scene.lines.push_back({corners[c], corners[c | bit], kHitBoxColour});
                }
            }
        }
    }
}

// Vertices as single dots; drawModel calls this only when no face survived.
void addPoints(const ModelStore& store, Scene& scene) {
    const std::size_t count = clampCount(store.vertexCount, store.vertices);
    scene.points.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Vertex& v = store.vertices.at(i);
        const Point3 p = toView(v.x, v.y, v.z);
        if (finite(p)) {
            scene.points.push_back(p);
        }
    }
}

// Maps view coordinates to pixels: the scene's extent fills 90% of the image.
struct Framing {
    // The middle of the scene's extent in view space; centreY likewise, scale is pixels per view
    // unit and half is half the image side.
    double centreX = 0;
    double centreY = 0;
    double scale = 1;
    double half = 0;

    double column(const Point3& p) const { return half + (p.x - centreX) * scale; }
    // Subtracts because image rows grow downward while view y grows upward.
    double row(const Point3& p) const { return half - (p.y - centreY) * scale; }
};

// The extent covers every triangle corner, line end and point. Example: x from -2 to 2 and y from
// 0 to 1 at size 256 give extent 4 and scale 57.6, so the 4 units take 230.4 pixels.
Framing frame(const Scene& scene, std::uint32_t size) {
    double minX = std::numeric_limits<double>::infinity();
    double minY = minX;
    double maxX = -minX;
    double maxY = -minX;
    auto include = [&](const Point3& p) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    };
    for (const Triangle& t : scene.triangles) {
        for (const Point3& p : t.corners) {
            include(p);
        }
    }
    for (const Line& l : scene.lines) {
        include(l.a);
        include(l.b);
    }
    for (const Point3& p : scene.points) {
        include(p);
    }
    Framing framing;
    framing.half = static_cast<double>(size) / 2;
    // With an empty scene minX is still +infinity, so the centre stays 0 and the scale stays 1.
    if (minX > maxX) {
        return framing;
    }
    // Halving each end before adding keeps the sum from overflowing for values near the largest
    // double.
    framing.centreX = minX / 2 + maxX / 2;
    framing.centreY = minY / 2 + maxY / 2;
    const double extent = std::max(maxX - minX, maxY - minY);
    // A single point, or an extent that overflows to infinity, keeps scale 1.
    if (extent > 0 && std::isfinite(extent)) {
        framing.scale = 0.9 * static_cast<double>(size) / extent;
    }
    return framing;
}

// Pixel tests left to spend: once an item costs more than is left, it and
// everything after it is left out.
struct Budget {
    std::uint64_t left;

    bool spend(std::uint64_t work) {
        if (work > left) {
            // A refusal also empties the budget, so every later item fails, even a cheaper one.
            left = 0;
            return false;
        }
        left -= work;
        return true;
    }
};

// The faces may fill the image 64 times over. The outlines, drawn after them,
// have a budget of their own, so that a mesh that spends the faces' budget
// still shows them: 16 tests per pixel plus 4 Mi is more than the most lines
// a store holds (3 per collision face, 12 per hit box, each at most the
// image's side plus one) ever need at any size, and bounds them all the same.
Budget faceBudget(std::size_t pixels) {
    // At 256 pixels a side: 64 × 65,536 + 4,194,304 = 8,388,608 tests.
    return {64 * static_cast<std::uint64_t>(pixels) + (std::uint64_t{1} << 22U)};
}
Budget outlineBudget(std::size_t pixels) {
    return {16 * static_cast<std::uint64_t>(pixels) + (std::uint64_t{1} << 22U)};
}

struct Canvas {
    std::uint32_t size;
    // Refers to the picture's pixel bytes, so the canvas must not outlive the picture; depth has
    // one entry per pixel.
    std::vector<std::uint8_t>& rgba;
    std::vector<double> depth;
    Budget faces;
    Budget outlines;

    void put(std::size_t x, std::size_t y, Colour colour) {
        // Four bytes per pixel, row after row; alpha is set opaque, while pixels nothing covers
        // keep 0.
        std::uint8_t* pixel = &rgba[4 * (y * size + x)];
        pixel[0] = colour.r;
        pixel[1] = colour.g;
        pixel[2] = colour.b;
        pixel[3] = 255;
    }
};

// A pixel index range for a span of coordinates, clipped to the image.
bool pixelSpan(double low, double high, std::uint32_t size, std::size_t& first, std::size_t& last) {
    // Pixel j covers [j, j+1), so the span runs between the pixels the floored ends fall in.
    // Example: low -3.2 and high 10.7 at size 8 give first 0 and last 7.
    const double lowPixel = std::floor(low);
    const double highPixel = std::floor(high);
    // The span lies wholly to one side of the image, so there is nothing to draw.
    if (highPixel < 0 || lowPixel >= static_cast<double>(size)) {
        return false;
    }
    first = lowPixel < 0 ? 0 : static_cast<std::size_t>(lowPixel);
    last = highPixel >= static_cast<double>(size) ? size - 1 : static_cast<std::size_t>(highPixel);
    return first <= last;
}

// The face normal is the cross product of two edges. The light is the absolute cosine between that
// normal and a unit light vector. A zero or overflowing normal takes 0.6. Intensity then runs from
// 0.3 to 1.0.
Colour shade(const Triangle& t) {
    const Point3& a = t.corners[0];
    const Point3& b = t.corners[1];
    const Point3& c = t.corners[2];
    const double ux = b.x - a.x;
    const double uy = b.y - a.y;
    const double uz = b.z - a.z;
    const double vx = c.x - a.x;
    const double vy = c.y - a.y;
    const double vz = c.z - a.z;
    const double nx = uy * vz - uz * vy;
    const double ny = uz * vx - ux * vz;
    const double nz = ux * vy - uy * vx;
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    // Light from the upper left, in front; both sides of a face are lit.
    constexpr double kLx = -0.40824829046386302;
    constexpr double kLy = 0.40824829046386302;
    // Together with kLx and kLy, this is (-1, 1, 2)/√6, a unit vector.
    constexpr double kLz = 0.81649658092772603;
    double light = 0.6;
    if (length > 0 && std::isfinite(length)) {
        light = std::fabs(nx * kLx + ny * kLy + nz * kLz) / length;
    }
    const double intensity = 0.3 + 0.7 * light;
    const Colour base = kPartColours[t.part % kPartColours.size()];
    // Parts 16 to 31 are shown at 0.8, 32 to 47 at 0.6 and 48 to 63 at 0.4, then the cycle
    // repeats: part 17 takes colour 1 at 0.8.
    const double darker = 1.0 - 0.2 * static_cast<double>((t.part / kPartColours.size()) % 4);
    auto channel = [&](std::uint8_t value) {
        const double scaled = static_cast<double>(value) * intensity * darker;
        // Adding 0.5 before the cast rounds to nearest; the clamp keeps the value inside a byte.
        return static_cast<std::uint8_t>(std::clamp(scaled + 0.5, 0.0, 255.0));
    };
    return {channel(base.r), channel(base.g), channel(base.b)};
}

void fillTriangle(Canvas& canvas, const Framing& framing, const Triangle& t) {
    std::array<double, 3> xs;
    std::array<double, 3> ys;
    for (std::size_t c = 0; c < 3; ++c) {
        xs[c] = framing.column(t.corners[c]);
        ys[c] = framing.row(t.corners[c]);
    }
    // Twice the signed area in pixels. Its sign follows the winding, and dividing the weights by
    // it makes them the same for either winding.
    const double area = (xs[1] - xs[0]) * (ys[2] - ys[0]) - (xs[2] - xs[0]) * (ys[1] - ys[0]);
    // The negated comparison also rejects NaN, so near-zero, NaN and infinite areas draw nothing.
    if (!(std::fabs(area) > 1e-12) || !std::isfinite(area)) {
        return;
    }
    std::size_t x0 = 0;
    std::size_t x1 = 0;
    std::size_t y0 = 0;
    std::size_t y1 = 0;
    if (!pixelSpan(std::min({xs[0], xs[1], xs[2]}), std::max({xs[0], xs[1], xs[2]}), canvas.size,
                   x0, x1) ||
        !pixelSpan(std::min({ys[0], ys[1], ys[2]}), std::max({ys[0], ys[1], ys[2]}), canvas.size,
                   y0, y1)) {
        return;
    }
    // The whole bounding box is charged, pixels outside the triangle included. A triangle that
    // does not fit in what is left is skipped, and so is every later one.
    if (!canvas.faces.spend(static_cast<std::uint64_t>(x1 - x0 + 1) * (y1 - y0 + 1))) {
        return;
    }
    const Colour colour = shade(t);
    // The barycentric weights of corners 0 and 1 as planes over the image.
    const double a0 = -(ys[2] - ys[1]) / area;
    const double b0 = (xs[2] - xs[1]) / area;
    const double c0 = ((ys[2] - ys[1]) * xs[1] - (xs[2] - xs[1]) * ys[1]) / area;
    const double a1 = -(ys[0] - ys[2]) / area;
    const double b1 = (xs[0] - xs[2]) / area;
    const double c1 = ((ys[0] - ys[2]) * xs[2] - (xs[0] - xs[2]) * ys[2]) / area;
    for (std::size_t y = y0; y <= y1; ++y) {
        const double py = static_cast<double>(y) + 0.5;
        const double row0 = b0 * py + c0;
        const double row1 = b1 * py + c1;
        for (std::size_t x = x0; x <= x1; ++x) {
            const double px = static_cast<double>(x) + 0.5;
            const double w0 = a0 * px + row0;
            const double w1 = a1 * px + row1;
            // The three weights sum to 1, so the third follows from the other two.
            const double w2 = 1.0 - w0 - w1;
            // A pixel centre outside the triangle gives a negative weight; a weight of exactly 0
            // still draws.
            if (w0 < 0 || w1 < 0 || w2 < 0) {
                continue;
            }
            const double z = w0 * t.corners[0].z + w1 * t.corners[1].z + w2 * t.corners[2].z;
            double& held = canvas.depth[y * canvas.size + x];
            // A pixel at equal depth keeps the triangle drawn first.
            if (z > held) {
                held = z;
                canvas.put(x, y, colour);
            }
        }
    }
}

// A line from pixel centre to pixel centre, clipped to the image, drawn over
// whatever is there.
void drawLine(Canvas& canvas, const Framing& framing, const Line& line) {
    double ax = framing.column(line.a);
    double ay = framing.row(line.a);
    double bx = framing.column(line.b);
    double by = framing.row(line.b);
    // Clip the parameter range to the image (Liang-Barsky).
    const double limit = static_cast<double>(canvas.size);
    double t0 = 0;
    double t1 = 1;
    const double dx = bx - ax;
    const double dy = by - ay;
    const std::array<double, 4> p = {-dx, dx, -dy, dy};
    // For each image edge, p·t ≤ q must hold for x ≥ 0, x ≤ size, y ≥ 0 and y ≤ size. Where p < 0
    // the line enters, raising t0; where p > 0 it leaves, lowering t1.
    const std::array<double, 4> q = {ax, limit - ax, ay, limit - ay};
    for (std::size_t i = 0; i < 4; ++i) {
        // A line parallel to an edge is wholly outside when q < 0; otherwise that edge sets no
        // bound.
        if (p[i] == 0) {
            if (q[i] < 0) {
                return;
            }
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0) {
            t0 = std::max(t0, r);
        } else {
            t1 = std::min(t1, r);
        }
    }
    // Negated so that a NaN from the ratios also ends the line.
    if (!(t0 <= t1)) {
        return;
    }
    const double cx = ax + t0 * dx;
    const double cy = ay + t0 * dy;
    // The entry point is first kept in cx and cy, because ax and ay are still needed to compute
    // the exit point.
    bx = ax + t1 * dx;
    by = ay + t1 * dy;
    ax = cx;
    ay = cy;
    const double length = std::max(std::fabs(bx - ax), std::fabs(by - ay));
    if (!std::isfinite(length)) {
        return;
    }
    const auto steps = static_cast<std::uint64_t>(std::ceil(length)) + 1;
    if (!canvas.outlines.spend(steps)) {
        return;
    }
    for (std::uint64_t s = 0; s < steps; ++s) {
        const double f = steps == 1 ? 0 : static_cast<double>(s) / static_cast<double>(steps - 1);
        const double x = std::floor(ax + f * (bx - ax));
        const double y = std::floor(ay + f * (by - ay));
        // A clipped end exactly at x = size floors to size, outside the image, so each step is
        // checked again.
        if (x >= 0 && y >= 0 && x < limit && y < limit) {
            canvas.put(static_cast<std::size_t>(x), static_cast<std::size_t>(y), line.colour);
        }
    }
}

// Points are drawn last with no depth test, so they cover whatever is at their pixel.
void drawPoint(Canvas& canvas, const Framing& framing, const Point3& point) {
    const double x = std::floor(framing.column(point));
    const double y = std::floor(framing.row(point));
    const double limit = static_cast<double>(canvas.size);
    if (x >= 0 && y >= 0 && x < limit && y < limit) {
        canvas.put(static_cast<std::size_t>(x), static_cast<std::size_t>(y), kPointColour);
    }
}

}  // namespace

RgbaImage drawModel(const ModelStore& store, std::uint32_t size) {
    RgbaImage picture;
    // A size out of range is clamped rather than refused, and the picture is always square.
    picture.width = std::clamp(size, kMinPictureSize, kMaxPictureSize);
    picture.height = picture.width;
    const std::size_t pixels = static_cast<std::size_t>(picture.width) * picture.height;
    // Every byte starts at 0, so pixels that nothing covers stay transparent black.
    picture.pixels.assign(4 * pixels, 0);

    Scene scene;
    addParts(store, scene);
    addCollision(store, scene);
    addHitBoxes(store, scene);
    // Vertices become points only when no face could be drawn; they count toward the framing like
    // everything else.
    if (scene.triangles.empty()) {
        addPoints(store, scene);
    }
    // The framing needs the whole scene, so it is computed only after every add.
    const Framing framing = frame(scene, picture.width);
    Canvas canvas{picture.width, picture.pixels,
                  std::vector<double>(pixels, -std::numeric_limits<double>::infinity()),
                  faceBudget(pixels), outlineBudget(pixels)};
    // Faces go first with their depth test, then outlines and points over them without one; faces
    // and outlines each stop once their own budget runs out.
    for (const Triangle& triangle : scene.triangles) {
        fillTriangle(canvas, framing, triangle);
    }
    for (const Line& line : scene.lines) {
        drawLine(canvas, framing, line);
    }
    for (const Point3& point : scene.points) {
        drawPoint(canvas, framing, point);
    }
    return picture;
}

}  // namespace grelvin::inspector
