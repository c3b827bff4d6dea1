// The glTF export of a model next to assimp's, in one process and on the same
// mesh. The model file is read into a store once; assimp gets the objects
// that grelvin-export writes (the main object with a mesh per part, the
// collision mesh placed, a cube per hit box after the first, the materials of
// group A and the collision material) built in memory as an aiScene before
// any timing. Then each run times one export to a file:
//
//   assimp   Assimp::Exporter::Export(scene, "glb2", OUT) alone
//   grelvin  exportStore to OUT, the export of grelvin-export less reading
//            the model and replacing the output
//
//   assimp_glb_export assimp|grelvin MODEL OUT [RUNS]
//
// Prints the fastest and the median run in milliseconds and the size of OUT.
// assimp is a yardstick here only; none of our programs links it.
#include <assimp/material.h>
#include <assimp/scene.h>

#include <algorithm>
#include <array>
#include <assimp/Exporter.hpp>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/convert_model.h"
#include "exporter/export_model.h"
#include "model/model_objects.h"

namespace {

using namespace grelvin;

struct Point {
    float x, y, z, u, v;
};

// One object's triangles as the export draws them: corners that name points
// of the object with finite coordinates.
struct MeshPart {
    std::vector<std::array<std::uint32_t, 3>> triangles;
    unsigned material = 0;
};

// Only the position is checked; a point with non-finite u or v still counts as finite.
bool finitePoint(const Point& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Keeps a face only when its three corners are non-negative, below points.size() and name finite
// points; every other face is dropped without a trace. With 4 points, for example, the face {0, 2,
// 4} is dropped because 4 is not below 4, and so is any face with a corner of -1.
MeshPart drawnTriangles(const std::vector<Point>& points,
                        const std::vector<std::array<std::int32_t, 3>>& faces, unsigned material) {
    MeshPart part{{}, material};
    for (const auto& face : faces) {
        bool drawn = true;
        for (const std::int32_t corner : face) {
            // The && chain short-circuits, so points is indexed only after the range check on that
            // corner has passed.
            drawn = drawn && corner >= 0 && static_cast<std::size_t>(corner) < points.size() &&
                    finitePoint(points[static_cast<std::size_t>(corner)]);
        }
        if (drawn) {
            part.triangles.push_back({static_cast<std::uint32_t>(face[0]),
                                      static_cast<std::uint32_t>(face[1]),
                                      static_cast<std::uint32_t>(face[2])});
        }
    }
    return part;
}

// An aiMesh of the points the triangles use, in ascending order, as the
// export lays out a primitive.
aiMesh* makeMesh(const std::vector<Point>& points, const MeshPart& part, bool texcoords) {
    // Serves twice: first as a seen flag (UINT32_MAX unseen, 0 seen) while collecting the used
    // points, then as the map from an original point to its vertex number. Every corner must be
    // below points.size(), which drawnTriangles ensures.
    std::vector<std::uint32_t> index(points.size(), UINT32_MAX);
    std::vector<std::uint32_t> used;
    for (const auto& triangle : part.triangles) {
        for (const std::uint32_t corner : triangle) {
            if (index[corner] == UINT32_MAX) {
                index[corner] = 0;
                used.push_back(corner);
            }
        }
    }
    // Sorting keeps the vertices in ascending original order. Triangle (5, 2, 7) collects [5, 2,
    // 7], which sorts to [2, 5, 7], so the vertices are points 2, 5 and 7 and the face becomes (1,
    // 0, 2).
    std::sort(used.begin(), used.end());
    auto* mesh = new aiMesh;
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    mesh->mMaterialIndex = part.material;
    mesh->mNumVertices = static_cast<unsigned>(used.size());
    mesh->mVertices = new aiVector3D[used.size()];
    if (texcoords) {
        // Texture coordinates are only written when asked; two UV components mark u and v, with
        // the third component left at 0.
        mesh->mTextureCoords[0] = new aiVector3D[used.size()];
        mesh->mNumUVComponents[0] = 2;
    }
    for (std::size_t i = 0; i < used.size(); ++i) {
        const Point& p = points[used[i]];
        // Replaces the seen flag with the final vertex number, which the face loop below reads.
        index[used[i]] = static_cast<std::uint32_t>(i);
        mesh->mVertices[i] = aiVector3D(p.x, p.y, p.z);
        if (texcoords) {
            mesh->mTextureCoords[0][i] = aiVector3D(p.u, p.v, 0);
        }
    }
    mesh->mNumFaces = static_cast<unsigned>(part.triangles.size());
    mesh->mFaces = new aiFace[part.triangles.size()];
    for (std::size_t f = 0; f < part.triangles.size(); ++f) {
        aiFace& face = mesh->mFaces[f];
        face.mNumIndices = 3;
        face.mIndices = new unsigned[3];
        for (std::size_t c = 0; c < 3; ++c) {
            face.mIndices[c] = index[part.triangles[f][c]];
        }
    }
    return mesh;
}

struct SceneObject {
    std::string name;
    std::vector<aiMesh*> meshes;
};

// Lays out the materials as group A's textures first, then collision, then plain. It builds the
// main object, then the placed collision mesh, then one cube per hit box from the second on.
// Meshes with no drawn triangles are skipped. The main object is pushed even with no meshes, while
// the collision and cube objects are only added when they draw something.
std::unique_ptr<aiScene> buildScene(const ModelStore& store) {
    std::vector<SceneObject> objects;
    const TextureGroup& groupA = store.textureGroups[0];
    // With three textures in group A, materials 0 to 2 are the textures, 3 is collision and 4 is
    // plain, so the scene holds five materials.
    const auto collisionMaterial = static_cast<unsigned>(groupA.textures.size());
    const unsigned plainMaterial = collisionMaterial + 1;

    // The main object: one mesh per part.
    std::vector<Point> points;
    for (std::size_t i = 0; i < clampCount(store.vertexCount, store.vertices); ++i) {
        const Vertex& v = store.vertices.at(i);
        points.push_back({v.x, v.y, v.z, v.u, v.v});
    }
    SceneObject main{store.objectName, {}};
    for (std::size_t p = 0; p < partLimit(store); ++p) {
        const FaceRange range = partFaceRange(store.parts[p], store.faces.size());
        std::vector<std::array<std::int32_t, 3>> faces;
        for (std::size_t f = range.begin; f < range.end; ++f) {
            faces.push_back(store.faces.at(f).indices);
        }
        const MeshPart part = drawnTriangles(
            points, faces, p < groupA.textures.size() ? static_cast<unsigned>(p) : plainMaterial);
        if (!part.triangles.empty()) {
            main.meshes.push_back(makeMesh(points, part, true));
        }
    }
    objects.push_back(std::move(main));

    // The collision mesh, placed.
    const CollisionPlacement placement = collisionPlacement(store);
    std::vector<Point> collisionPoints;
    for (std::size_t i = 0; i < clampCount(store.collisionPointCount, store.collisionPoints); ++i) {
        // The collision points are moved by the placement before their triangles are filtered;
        // their u and v are 0 and the mesh gets no texture coordinates.
        const CollisionPoint p = placeCollisionPoint(placement, store.collisionPoints.at(i));
        collisionPoints.push_back({p.x, p.y, p.z, 0, 0});
    }
    std::vector<std::array<std::int32_t, 3>> collisionFaces;
    for (std::size_t i = 0; i < clampCount(store.collisionFaceCount, store.collisionFaces); ++i) {
        collisionFaces.push_back(collisionTriangleCorners(store.collisionFaces.at(i)));
    }
    const MeshPart collision = drawnTriangles(collisionPoints, collisionFaces, collisionMaterial);
    if (!collision.triangles.empty()) {
        objects.push_back({"Collision", {makeMesh(collisionPoints, collision, false)}});
    }

    // A cube per hit box after the first.
    const std::vector<std::array<std::int32_t, 3>> cubeFaces(kCubeFaces.begin(), kCubeFaces.end());
    // Starts at 1, so the first hit box gets no cube.
    for (std::size_t h = 1; h < cubeLimit(store); ++h) {
        std::vector<Point> corners;
        for (const CubeCorner& c : cubeCorners(store.hitBoxes.at(h))) {
            corners.push_back(
                {static_cast<float>(c.x), static_cast<float>(c.y), static_cast<float>(c.z), 0, 0});
        }
        const MeshPart cube = drawnTriangles(corners, cubeFaces, collisionMaterial);
        if (!cube.triangles.empty()) {
            objects.push_back({store.hitBoxes.at(h).name, {makeMesh(corners, cube, false)}});
        }
    }

    auto scene = std::make_unique<aiScene>();
    // The plain material is the last one, so its index plus one is the material count.
    scene->mNumMaterials = plainMaterial + 1;
    scene->mMaterials = new aiMaterial*[scene->mNumMaterials];
    for (unsigned m = 0; m < scene->mNumMaterials; ++m) {
        auto* material = new aiMaterial;
        // Texture materials are named after group A with a 1-based number: a group named "A" gives
        // "A1", "A2" and so on.
        const std::string name = m < collisionMaterial    ? groupA.name + std::to_string(m + 1)
                                 : m == collisionMaterial ? "collision"
                                                          : "plain";
        const aiString aiName(name);
        material->AddProperty(&aiName, AI_MATKEY_NAME);
        if (m == collisionMaterial) {
            // The collision material is half-transparent red, with alpha 0.5.
            const aiColor4D red(1, 0, 0, 0.5F);
            material->AddProperty(&red, 1, AI_MATKEY_COLOR_DIFFUSE);
        }
        scene->mMaterials[m] = material;
    }
    // Flattens the meshes in object order and gives each node the indices of its own. A main
    // object with two meshes followed by a collision object gets [0, 1] and [2].
    std::vector<aiMesh*> meshes;
    scene->mRootNode = new aiNode("root");
    scene->mRootNode->mNumChildren = static_cast<unsigned>(objects.size());
    scene->mRootNode->mChildren = new aiNode*[objects.size()];
    for (std::size_t o = 0; o < objects.size(); ++o) {
        auto* node = new aiNode(objects[o].name);
        node->mParent = scene->mRootNode;
        node->mNumMeshes = static_cast<unsigned>(objects[o].meshes.size());
        node->mMeshes = new unsigned[objects[o].meshes.size()];
        for (std::size_t m = 0; m < objects[o].meshes.size(); ++m) {
            node->mMeshes[m] = static_cast<unsigned>(meshes.size());
            meshes.push_back(objects[o].meshes[m]);
        }
        scene->mRootNode->mChildren[o] = node;
    }
    scene->mNumMeshes = static_cast<unsigned>(meshes.size());
    scene->mMeshes = new aiMesh*[meshes.size()];
    std::copy(meshes.begin(), meshes.end(), scene->mMeshes);
    return scene;
}

// Opening and truncating OUT falls within the timed run. The file is closed whether or not the
// export succeeds. The result is true only when fclose succeeds and the status is exported; the
// write callback reports false on a short fwrite.
bool exportOurs(const ModelStore& store, const char* path) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        return false;
    }
    exporter::ExportReport report;
    const exporter::ExportStatus status = exporter::exportStore(
        store, {},
        {file,
         [](void* context, const char* data, std::size_t size) {
             return std::fwrite(data, 1, size, static_cast<std::FILE*>(context)) == size;
         }},
        report);
    return std::fclose(file) == 0 && status == exporter::ExportStatus::exported;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc > 5) {
        std::fputs("usage: assimp_glb_export assimp|grelvin MODEL OUT [RUNS]\n", stderr);
        return 2;
    }
    const std::string_view which = argv[1];
    // A non-numeric RUNS gives 0 from atoi, which the check below refuses along with any count
    // below 1.
    const int runs = argc == 5 ? std::atoi(argv[4]) : 10;
    std::ifstream in(argv[2], std::ios::binary);
    // The whole model is read into memory once, before any timing.
    const std::vector<std::uint8_t> image{std::istreambuf_iterator<char>(in), {}};
    auto store = std::make_unique<ModelStore>();
    if (runs < 1 || (which != "assimp" && which != "grelvin") || !readModelImage(image, *store)) {
        std::fputs("assimp_glb_export: no model, or a wrong mode or run count\n", stderr);
        return 2;
    }
    // The aiScene is built only in assimp mode and before the loop, so only the Export call itself
    // is timed. The unique_ptr owns it, and deleting an aiScene frees its meshes, materials and
    // nodes.
    const std::unique_ptr<aiScene> scene = which == "assimp" ? buildScene(*store) : nullptr;
    // A single exporter is reused for every run.
    Assimp::Exporter exporter;
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const bool ok = which == "assimp"
                            ? exporter.Export(scene.get(), "glb2", argv[3]) == aiReturn_SUCCESS
                            : exportOurs(*store, argv[3]);
        const auto end = std::chrono::steady_clock::now();
        if (!ok) {
            std::fprintf(stderr, "assimp_glb_export: the %s export failed: %s\n", argv[1],
                         which == "assimp" ? exporter.GetErrorString() : "");
            return 1;
        }
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    // After sorting, front() is the fastest run and times[size / 2] is the median. With 10 runs
    // that is index 5, the upper of the two middle runs.
    std::sort(times.begin(), times.end());
    // Opening at the end makes tellg the size of the last run's output.
    std::ifstream out(argv[3], std::ios::binary | std::ios::ate);
    std::printf("%s: fastest %.2f ms, median %.2f ms of %d runs, %lld bytes\n", argv[1],
                times.front(), times[times.size() / 2], runs, static_cast<long long>(out.tellg()));
    return 0;
}
