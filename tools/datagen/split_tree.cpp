/*
 * Divides the bounds recursively into cells until each is empty or filled by one region. For every
 * cell the builder tries the planes of the regions that reach into it, records the best as a node,
 * and descends into the front half and then the back half. Polytopes exist only as plane lists;
 * their corners are recomputed from those lists when an extent is needed. The cell's plane list is
 * shared by the whole recursion, so a call must leave it as it found it.
 */
#include "tools/datagen/split_tree.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>
#include <utility>

namespace datagen {

namespace {

// Corners this close to a plane count as on it, so a region that only touches a plane is not cut
// by it.
constexpr double eps = 1e-7;

Split_plane flipped(const Split_plane& p) { return {-p.a, -p.b, -p.c, -p.d}; }

// Opposite facings count as equal because neighbours describe their shared wall from both sides: a
// box ending at x = 4 has {-1, 0, 0, 4}, the next one {1, 0, 0, -4}.
bool same_plane(const Split_plane& p, const Split_plane& q)
{
    auto close = [](double a, double b) { return std::fabs(a - b) < 1e-9; };
    auto equal = [&](const Split_plane& r) {
        return close(p.a, r.a) && close(p.b, r.b) && close(p.c, r.c) && close(p.d, r.d);
    };
    return equal(q) || equal(flipped(q));
}

// The corners of the convex polytope in front of (or on) every plane: the
// points where three planes meet that no plane cuts away. Empty when the
// polytope is.
std::vector<Vec3> corners_of(const std::vector<Split_plane>& planes)
{
    std::vector<Vec3> corners;
    const std::size_t n = planes.size();
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            for (std::size_t k = j + 1; k < n; ++k) {
                const Vec3 a{planes[i].a, planes[i].b, planes[i].c};
                const Vec3 b{planes[j].a, planes[j].b, planes[j].c};
                const Vec3 c{planes[k].a, planes[k].b, planes[k].c};
                const Vec3 bc = cross(b, c);
                const double det = dot(a, bc);
                // Parallel planes, or three that share a direction, meet in no single point.
                if (std::fabs(det) < 1e-12)
                    continue;
                // Cramer's rule for a·p = −d_i, b·p = −d_j, c·p = −d_k.
                const Vec3 p = (bc * -planes[i].d + cross(c, a) * -planes[j].d + cross(a, b) * -planes[k].d) *
                               (1.0 / det);
                bool inside = true;
                // The tolerance keeps corners that rounding puts just behind one of their own
                // planes.
                for (const Split_plane& q : planes)
                    if (side(q, p) < -1e-6) {
                        inside = false;
                        break;
                    }
                if (inside)
                    corners.push_back(p);
            }
    return corners;
}

struct Extent {
    double min = 0, max = 0;
};

Extent extent(const std::vector<Vec3>& corners, const Split_plane& plane)
{
    // With no corners the extent stays inverted, so an empty piece counts as neither in front nor
    // behind.
    Extent e{1e300, -1e300};
    for (Vec3 p : corners) {
        const double s = side(plane, p);
        e.min = std::min(e.min, s);
        e.max = std::max(e.max, s);
    }
    return e;
}

// Keeps a reference to the regions, which must outlive it; take() empties the node list, so it
// comes after build().
class Tree_builder {
public:
    explicit Tree_builder(const std::vector<Convex_region>& regions) : regions_(regions) {}

    std::vector<Tree_node> take() { return std::move(nodes_); }

    // The child that stands for the cell: a leaf, or the index of the node
    // that splits it. `inside` lists the regions that reach into the cell.
    int build(std::vector<Split_plane>& cell, const std::vector<int>& inside)
    {
        // 0 can mean "outside" because the root, node 0, is nobody's child.
        if (inside.empty())
            return 0;
        const std::vector<Vec3> cell_corners = corners_of(cell);
        std::vector<std::vector<Vec3>> pieces;
        for (int r : inside) {
            // Joining two plane lists intersects the polytopes, giving the part of region r inside
            // the cell; pieces[i] belongs to inside[i].
            std::vector<Split_plane> planes = cell;
            planes.insert(planes.end(), regions_[r].planes.begin(), regions_[r].planes.end());
            pieces.push_back(corners_of(planes));
        }

        // The best plane cuts no region apart, has regions on both sides
        // and splits them evenly; a plane that leaves the cell whole is no
        // candidate.
        bool found = false;
        Split_plane best;
        std::tuple<int, int, int> best_score;
        std::vector<Split_plane> seen;
        for (int r : inside)
            for (const Split_plane& plane : regions_[r].planes) {
                bool duplicate = false;
                for (const Split_plane& s : seen)
                    duplicate = duplicate || same_plane(s, plane);
                if (duplicate)
                    continue;
                seen.push_back(plane);
                const Extent c = extent(cell_corners, plane);
                // Without this test one child would be the same cell again and the recursion would
                // not end.
                if (!(c.max > eps && c.min < -eps))
                    continue;
                int front = 0, back = 0, cut = 0;
                for (const auto& piece : pieces) {
                    const Extent e = extent(piece, plane);
                    const bool f = e.max > eps, b = e.min < -eps;
                    cut += f && b;
                    front += f && !b;
                    back += b && !f;
                }
                // Compared left to right, lowest wins. For three rooms in a row, the first inner
                // wall scores (0, 0, 1), an outer wall (0, 1, 3). On a tie the earlier plane
                // stays.
                const std::tuple<int, int, int> score{cut, front > 0 && back > 0 ? 0 : 1, std::abs(front - back)};
                if (!found || score < best_score) {
                    found = true;
                    best = plane;
                    best_score = score;
                }
            }
        if (!found)
            return area_leaf(regions_[inside.front()].area_number);  // the one region fills the cell

        std::vector<int> front, back;
        for (std::size_t i = 0; i < inside.size(); ++i) {
            // A region that the plane cuts goes into both lists.
            const Extent e = extent(pieces[i], best);
            if (e.max > eps)
                front.push_back(inside[i]);
            if (e.min < -eps)
                back.push_back(inside[i]);
        }
        // An index, not a reference: the recursive calls grow nodes_ and may move it. The children
        // are filled in afterwards.
        const int index = static_cast<int>(nodes_.size());
        nodes_.push_back({best, 0, 0});
        cell.push_back(best);
        const int front_child = build(cell, front);
        // The back half lies in front of the flipped plane.
        cell.back() = flipped(best);
        const int back_child = build(cell, back);
        cell.pop_back();
        nodes_[index].front = front_child;
        nodes_[index].back = back_child;
        return index;
    }

private:
    const std::vector<Convex_region>& regions_;
    std::vector<Tree_node> nodes_;
};

}  // namespace

// Each plane is zero on its face and positive inside: min.x = 2 gives {1, 0, 0, -2}.
Convex_region box_region(int area_number, Vec3 min, Vec3 max)
{
    return {area_number,
            {{1, 0, 0, -min.x}, {-1, 0, 0, max.x}, {0, 1, 0, -min.y}, {0, -1, 0, max.y}, {0, 0, 1, -min.z},
             {0, 0, -1, max.z}}};
}

std::vector<Tree_node> build_split_tree(const std::vector<Convex_region>& regions, Vec3 bounds_min, Vec3 bounds_max)
{
    std::vector<Split_plane> cell = box_region(0, bounds_min, bounds_max).planes;
    std::vector<int> all;
    for (std::size_t i = 0; i < regions.size(); ++i)
        all.push_back(static_cast<int>(i));
    Tree_builder builder(regions);
    // The returned root is not needed: the first split is node 0, and without regions the list
    // stays empty.
    builder.build(cell, all);
    return builder.take();
}

}  // namespace datagen
