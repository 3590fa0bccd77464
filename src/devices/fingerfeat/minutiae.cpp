/*
 * Finds ridge endings and bifurcations in a thinned ridge image and weeds out the doubtful ones.
 * detect_minutiae collects candidates and resolves spurs, bridge_gaps then joins broken ridges,
 * and filter_minutiae confirms what is left. Detection and confirmation rest on trace_from, which
 * walks a ridge by blanking pixels and then restores them, so even a mere test needs a writable
 * skeleton. Inside the pair loops points are only flagged, by the direction kDeleted or in a list,
 * and erased afterwards, which keeps indices and references valid. Directions count 240 steps to
 * the full circle.
 */
#include "minutiae.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "tables.h"

namespace fingerprint {
namespace {

// Least turn, in steps of 1.5 degrees, between an ending's direction and the line across the gap,
// indexed by whole distance minus one. Wider gaps demand a straighter continuation: 92 (138
// degrees) at distance 1, 105 (157.5 degrees) at 15.
constexpr int kBridgeTurns[15] = {92, 92, 93, 93, 93, 94, 95, 96, 98, 100, 102, 103, 104, 105, 105};

struct Point {
    int x;
    int y;
};

// True when all eight neighbours lie inside the image, which reading a neighbour code needs.
bool traceable(int x, int y) {
    return x >= 1 && x <= kWidth - 2 && y >= 1 && y <= kHeight - 2;
}

int crossing_number(const Image& image, int x, int y) {
    return tables().crossing_number[neighbour_code(image, x, y)];
}

/// The path of a trace: the start, then one pixel for each step.
struct Trace {
    std::vector<Point> path;
    int steps() const { return static_cast<int>(path.size()) - 1; }
    int direction() const { return direction_240(path.back().x - path.front().x, path.back().y - path.front().y); }
};

/// Follows a ridge from `start` while each pixel has one way on, marking the way as it goes; at most `limit` steps.
/// The marks are taken away again before it returns. `closed` pixels count as valley for the walk.
Trace trace_from(Image& image, Point start, int limit, const std::vector<Point>& closed = {}) {
    const auto& steps = tables().trace_step;
    Trace trace{{start}};
    for (const Point p : closed)
        image.at(p.x, p.y) = kValley;
    Point at = start;
    while (trace.steps() < limit && traceable(at.x, at.y)) {
        const uint8_t code = neighbour_code(image, at.x, at.y);
        if (tables().crossing_number[code] != 1)
            break;
        // Blanking the pixel being left hides the way back, which the next pixel would otherwise
        // see as a way on. It also ends the walk on a closed loop.
        image.at(at.x, at.y) = kValley;
        at = {at.x + steps[code].dx, at.y + steps[code].dy};
        trace.path.push_back(at);
    }
    for (const Point p : trace.path)
        image.at(p.x, p.y) = kRidge;
    image.at(start.x, start.y) = kRidge;
    for (const Point p : closed)
        image.at(p.x, p.y) = kRidge;
    return trace;
}

/// The first pixel of each branch that leaves a junction: one ridge neighbour of each run of them, a nearest one
/// where the run has one.
std::vector<Point> branch_starts(const Image& image, Point at) {
    const uint8_t code = neighbour_code(image, at.x, at.y);
    std::vector<Point> starts;
    for (int i = 0; i < 8; ++i) {
        const bool ridge = !((code >> i) & 1);
        // A run starts at a ridge neighbour whose predecessor on the ring is valley. With all
        // eight neighbours ridge no run starts, and the result is empty.
        const bool run_begins = ridge && ((code >> ((i + 7) % 8)) & 1);
        if (!run_begins)
            continue;
        int chosen = i;
        // Takes the first even index, a nearest neighbour: a run over 1, 2 and 3 gives 2, a run
        // over 7 and 0 gives 0. A lone odd index stays as it is.
        for (int j = i; !((code >> (j % 8)) & 1) && j < i + 8; ++j)
            if (j % 2 == 0) {
                chosen = j % 8;
                break;
            }
        starts.push_back({at.x + kNeighbours[chosen].dx, at.y + kNeighbours[chosen].dy});
    }
    return starts;
}

/// Traces each branch of a junction with the junction and the other branches' first pixels closed.
std::vector<Trace> trace_branches(Image& image, Point at, int limit) {
    const std::vector<Point> starts = branch_starts(image, at);
    std::vector<Trace> traces;
    for (size_t b = 0; b < starts.size(); ++b) {
        // With the junction and its siblings left open, a trace could stop at once or slip into
        // another branch.
        std::vector<Point> closed{at};
        for (size_t other = 0; other < starts.size(); ++other)
            if (other != b)
                closed.push_back(starts[other]);
        // One step less, since putting the junction in front adds one; a long enough branch then
        // has exactly `limit` steps.
        Trace trace = trace_from(image, starts[b], limit - 1, closed);
        trace.path.insert(trace.path.begin(), at);
        traces.push_back(std::move(trace));
    }
    return traces;
}

void erase(Image& image, const Trace& trace, size_t from, size_t to) {
    for (size_t i = from; i < to && i < trace.path.size(); ++i)
        image.at(trace.path[i].x, trace.path[i].y) = kValley;
}

int64_t squared_distance(const Minutia& a, const Minutia& b) {
    const int64_t dx = a.x - b.x;
    const int64_t dy = a.y - b.y;
    return dx * dx + dy * dy;
}

bool deleted(const Minutia& m) {
    return m.direction == Minutia::kDeleted;
}

/// The pixels of the digital straight line from a to b, both included.
std::vector<Point> line(Point a, Point b) {
    std::vector<Point> pixels;
    const int dx = std::abs(b.x - a.x);
    const int dy = -std::abs(b.y - a.y);
    const int sx = a.x < b.x ? 1 : -1;
    const int sy = a.y < b.y ? 1 : -1;
    int error = dx + dy;
    for (Point p = a;;) {
        pixels.push_back(p);
        if (p.x == b.x && p.y == b.y)
            return pixels;
        // Both tests use the error from before the step, so a step can be diagonal: (0, 0) to (3,
        // 1) yields (0, 0), (1, 0), (2, 1), (3, 1).
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            p.x += sx;
        }
        if (twice <= dx) {
            error += dx;
            p.y += sy;
        }
    }
}

// Checks the blocks from `before` pixels left of and above the point to `after` pixels right of
// and below it: with 8 and 6, x = 100 spans block columns 30 to 35. Clamping leaves out what lies
// beyond the map, so the map's border alone does not count as background.
bool near_background(const BlockMap& map, const Minutia& m, int before, int after) {
    const int bx0 = std::clamp((m.x - before) / 3, 0, kBlocksX - 1);
    const int bx1 = std::clamp((m.x + after) / 3, 0, kBlocksX - 1);
    const int by0 = std::clamp((m.y - before) / 3, 0, kBlocksY - 1);
    const int by1 = std::clamp((m.y + after) / 3, 0, kBlocksY - 1);
    for (int by = by0; by <= by1; ++by)
        for (int bx = bx0; bx <= bx1; ++bx)
            if (!map.foreground(bx, by))
                return true;
    return false;
}

bool in_foreground_neighbourhood(const BlockMap& map, int bx, int by) {
    for (int y = by - 1; y <= by + 1; ++y)
        for (int x = bx - 1; x <= bx + 1; ++x)
            if (x < 0 || y < 0 || x >= kBlocksX || y >= kBlocksY || !map.foreground(x, y))
                return false;
    return true;
}

/// Within `tolerance` of being `expected` apart, on the circle of 240.
bool apart_by(int a, int b, int expected, int tolerance) {
    return std::abs(turn_between(a, b) - expected) <= tolerance;
}

/// A bifurcation whose branch passes a thin bridge in the two-level image is a spur: cut there, it becomes an ending.
void resolve_spur(Minutia& m, Image& skeleton, Image& two_level) {
    std::vector<Trace> branches = trace_branches(skeleton, {m.x, m.y}, 4);
    int hits = 0;
    size_t hit_branch = 0;
    size_t hit_at = 0;
    // Takes each branch's first pixel that the spur table flags in the unthinned image, leaving
    // out the junction at path[0]. Only a single hit branch tells which one is false; with none or
    // several the point stays a bifurcation.
    for (size_t b = 0; b < branches.size(); ++b)
        for (size_t i = 1; i < branches[b].path.size(); ++i) {
            const Point p = branches[b].path[i];
            if (tables().spur[neighbour_code(two_level, p.x, p.y)]) {
                ++hits;
                hit_branch = b;
                hit_at = i;
                break;
            }
        }
    if (hits != 1)
        return;
    const Trace& branch = branches[hit_branch];
    const Point cut = branch.path[hit_at];
    // Cut in both images, so that bifurcations resolved later see the gap too. The stub between
    // junction and cut goes as well, or it would remain as a short hair.
    skeleton.at(cut.x, cut.y) = kValley;
    two_level.at(cut.x, cut.y) = kValley;
    erase(skeleton, branch, 1, hit_at);
    const Trace beyond =
        hit_at + 1 < branch.path.size() ? trace_from(skeleton, branch.path[hit_at + 1], 10) : Trace{{cut}};
    if (beyond.steps() <= 3) {
        m.direction = Minutia::kDeleted;
        return;
    }
    // The point moves past the cut: the ending is now the first pixel of the severed piece.
    m = {static_cast<int16_t>(beyond.path.front().x), static_cast<int16_t>(beyond.path.front().y), Minutia::kEnding,
         static_cast<uint8_t>(beyond.direction())};
}

/// The circular mean of two directions.
int mean_direction(int a, int b) {
    int d = b - a;
    if (d > 120)
        d -= 240;
    if (d < -120)
        d += 240;
    // Adds half of the signed shorter turn: for 230 and 10, d goes from -220 to 20 and the mean is
    // 240 % 240 = 0, where a plain average would give 120, the opposite way. The added 240 lifts
    // negative results.
    return ((a + d / 2) % 240 + 240) % 240;
}

bool confirm(Minutia& m, Image& skeleton) {
    if (m.type == Minutia::kEnding) {
        const Trace trace = trace_from(skeleton, {m.x, m.y}, 20);
        const int dx = trace.path.back().x - m.x;
        const int dy = trace.path.back().y - m.y;
        // Beside its length, the trace must end about 9.5 pixels away in a straight line, which
        // drops ridges that curl back.
        if (trace.steps() < 16 || dx * dx + dy * dy < 90)
            return false;
        m.direction = static_cast<uint8_t>(trace.direction());
        return true;
    }
    const std::vector<Trace> branches = trace_branches(skeleton, {m.x, m.y}, 20);
    if (branches.size() != 3)
        return false;
    std::array<int, 3> directions{};
    for (size_t b = 0; b < 3; ++b) {
        if (branches[b].steps() < 10)
            return false;
        directions[b] = branches[b].direction();
    }
    // The two branches closest in direction give the fork its direction, their mean: 0, 110 and
    // 130 have turns of 110, 110 and 20, so the result is 120. Starting at 121, above the largest
    // turn of 120, makes the first pair count.
    int closest = 121;
    int a = 0, b = 1;
    bool spread = false;
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j) {
            const int turn = turn_between(directions[i], directions[j]);
            spread = spread || turn >= 60;
            if (turn < closest) {
                closest = turn;
                a = i;
                b = j;
            }
        }
    if (closest == 0 || !spread)
        return false;
    m.direction = static_cast<uint8_t>(mean_direction(directions[a], directions[b]));
    return true;
}

void drop_deleted(std::vector<Minutia>& minutiae) {
    std::erase_if(minutiae, deleted);
}

}  // namespace

std::vector<Minutia> detect_minutiae(Image& skeleton, Image& two_level, const BlockMap& map) {
    std::vector<Minutia> found;
    // The cap is tested at every level, as one block can add several points. Once 250 are found,
    // candidates further down are left out.
    for (int by = 0; by < kBlocksY && found.size() < kMaxCandidates; ++by)
        for (int bx = 0; bx < kBlocksX && found.size() < kMaxCandidates; ++bx) {
            if (!in_foreground_neighbourhood(map, bx, by))
                continue;
            for (int y = 3 * by + 1; y <= 3 * by + 3 && found.size() < kMaxCandidates; ++y)
                for (int x = 3 * bx + 1; x <= 3 * bx + 3 && found.size() < kMaxCandidates; ++x) {
                    if (skeleton.at(x, y) != kRidge)
                        continue;
                    const int crossings = crossing_number(skeleton, x, y);
                    if (crossings == 1) {
                        const Trace trace = trace_from(skeleton, {x, y}, 10);
                        if (trace.steps() > 3)
                            found.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y), Minutia::kEnding,
                                             static_cast<uint8_t>(trace.direction())});
                    } else if (crossings == 3) {
                        const std::vector<Trace> branches = trace_branches(skeleton, {x, y}, 10);
                        if (branches.size() != 3)
                            continue;
                        int long_ones = 0;
                        int short_ones = 0;
                        int shortest = 10;
                        for (const Trace& branch : branches) {
                            long_ones += branch.steps() >= 10;
                            short_ones += branch.steps() <= 3;
                            shortest = std::min(shortest, branch.steps());
                        }
                        // Branches of 10, 2 and 3 steps make an ending, 10, 6 and 4 a bifurcation,
                        // and 10, 10 and 2 nothing.
                        if (long_ones == 1 && short_ones == 2) {
                            // Two hairs on a ridge: an ending, once they are gone.
                            uint8_t direction = 0;
                            // Erasing from index 1 leaves the junction pixel as the tip of the
                            // long branch. The scan goes on over the changed skeleton.
                            for (const Trace& branch : branches)
                                branch.steps() >= 10 ? void(direction = static_cast<uint8_t>(branch.direction()))
                                                     : erase(skeleton, branch, 1, branch.path.size());
                            found.push_back(
                                {static_cast<int16_t>(x), static_cast<int16_t>(y), Minutia::kEnding, direction});
                        } else if (shortest >= 4) {
                            // Direction 0 is a placeholder: bridge_gaps compares directions of
                            // endings only, and confirm sets the real one.
                            found.push_back(
                                {static_cast<int16_t>(x), static_cast<int16_t>(y), Minutia::kBifurcation, 0});
                        }
                    }
                }
        }
    for (Minutia& m : found)
        if (m.type == Minutia::kBifurcation)
            resolve_spur(m, skeleton, two_level);
    drop_deleted(found);
    return found;
}

void bridge_gaps(std::vector<Minutia>& minutiae, Image& skeleton) {
    for (size_t i = 0; i < minutiae.size(); ++i)
        for (size_t j = i + 1; j < minutiae.size(); ++j) {
            Minutia& a = minutiae[i];
            Minutia& b = minutiae[j];
            if (deleted(a) || deleted(b) || a.type != Minutia::kEnding || b.type != Minutia::kEnding)
                continue;
            const int64_t d2 = squared_distance(a, b);
            // An ending's direction points back along its own ridge, so the two sides of a break
            // are nearly opposite, 120 apart.
            if (d2 > 225 || turn_between(a.direction, b.direction) <= 97)
                continue;
            const int threshold = kBridgeTurns[std::clamp(integer_sqrt(d2), 1, 15) - 1];
            const int forward = direction_240(b.x - a.x, b.y - a.y);
            const int backward = direction_240(a.x - b.x, a.y - b.y);
            // Each ridge must also run away from the other ending. At distance 9 the threshold is
            // kBridgeTurns[8] = 98; two level endings whose ridges run left and right away from
            // the gap have turns of 120 and pass.
            if (turn_between(forward, a.direction) < threshold || turn_between(backward, b.direction) < threshold)
                continue;
            const std::vector<Point> join = line({a.x, a.y}, {b.x, b.y});
            const bool open = std::all_of(join.begin() + 1, join.end() - 1,
                                          [&](Point p) { return skeleton.at(p.x, p.y) == kValley; });
            if (!open)
                continue;
            for (const Point p : join)
                skeleton.at(p.x, p.y) = kRidge;
            // The flag also keeps both out of later pairs, so the first fitting partner in list
            // order wins, not the nearest.
            a.direction = b.direction = Minutia::kDeleted;
        }
    drop_deleted(minutiae);
}

std::vector<bool> crowded(const std::vector<Minutia>& minutiae) {
    constexpr int64_t kCrowdDistance = 400;
    constexpr int kMostNeighbours = 4;
    std::vector<bool> crowd(minutiae.size());
    for (size_t i = 0; i < minutiae.size(); ++i) {
        int neighbours = 0;
        for (size_t j = 0; j < minutiae.size(); ++j)
            neighbours += i != j && squared_distance(minutiae[i], minutiae[j]) <= kCrowdDistance;
        // Five or more others within 20 pixels make a crowd.
        crowd[i] = neighbours > kMostNeighbours;
    }
    return crowd;
}

void filter_minutiae(std::vector<Minutia>& minutiae, Image& skeleton, const BlockMap& map) {
    // Near the edge of the image or of the print.
    std::erase_if(minutiae, [&](const Minutia& m) {
        return m.x < 8 || m.x > 247 || m.y < 8 || m.y > 351 || near_background(map, m, 8, 6);
    });

    // Confirmed by longer traces, with fresh directions.
    std::erase_if(minutiae, [&](Minutia& m) { return !confirm(m, skeleton); });

    // Crowds, all counted before any goes.
    const std::vector<bool> crowd = crowded(minutiae);
    for (size_t i = 0; i < minutiae.size(); ++i)
        if (crowd[i])
            minutiae[i].direction = Minutia::kDeleted;

    // Pairs that are more likely noise than ridges: close bifurcations, and close points facing each other.
    std::vector<bool> paired(minutiae.size());
    for (size_t i = 0; i < minutiae.size(); ++i)
        for (size_t j = i + 1; j < minutiae.size(); ++j) {
            const Minutia& a = minutiae[i];
            const Minutia& b = minutiae[j];
            if (deleted(a) || deleted(b))
                continue;
            const int64_t d2 = squared_distance(a, b);
            const bool both_forks = a.type == Minutia::kBifurcation && b.type == Minutia::kBifurcation;
            const bool facing = apart_by(a.direction, b.direction, 120, 18);
            // Forks under 3 pixels apart go whatever their directions, facing forks under 6, and
            // facing points of either type under about 4.5. Marking alone lets one point pair with
            // several others.
            if ((both_forks && d2 < 9) || (both_forks && d2 < 36 && facing) || (d2 < 20 && facing))
                paired[i] = paired[j] = true;
        }
    for (size_t i = 0; i < minutiae.size(); ++i)
        if (paired[i])
            minutiae[i].direction = Minutia::kDeleted;
    drop_deleted(minutiae);

    // Three parallel endings at the edge of the print: the print's edge cut across its ridges.
    std::vector<size_t> marked;
    // This window is wider than that of the first test, so it picks endings in the band just
    // inside the print's border.
    for (size_t i = 0; i < minutiae.size(); ++i)
        if (minutiae[i].type == Minutia::kEnding && near_background(map, minutiae[i], 17, 15))
            marked.push_back(i);
    std::vector<bool> edge(minutiae.size());
    const auto clear_between = [&](const Minutia& a, const Minutia& b) {
        const std::vector<Point> join = line({a.x, a.y}, {b.x, b.y});
        const int n = static_cast<int>(join.size());
        // Tests only the stretch from one fifth to two fifths of the way from a: 16 pixels give k
        // = 3, 4 and 5. Lines of up to 7 pixels have no such stretch and count as clear.
        for (int k = std::max(n / 5, 2); k < std::min(n - 2, 2 * n / 5); ++k)
            if (skeleton.at(join[k].x, join[k].y) != kValley)
                return false;
        return true;
    };
    for (const size_t i : marked) {
        std::vector<std::pair<int64_t, size_t>> nearest;
        for (const size_t j : marked)
            if (j != i && squared_distance(minutiae[i], minutiae[j]) <= 300)
                nearest.emplace_back(squared_distance(minutiae[i], minutiae[j]), j);
        if (nearest.size() < 2)
            continue;
        std::partial_sort(nearest.begin(), nearest.begin() + 2, nearest.end());
        const Minutia& m = minutiae[i];
        const Minutia& p = minutiae[nearest[0].second];
        const Minutia& q = minutiae[nearest[1].second];
        const bool parallel =
            turn_between(m.direction, p.direction) <= 10 && turn_between(m.direction, q.direction) <= 10;
        // The two neighbours must lie on opposite sides, which makes m the middle one. Flags take
        // effect after the loop, so in a longer row each ending can still serve as a neighbour.
        const bool across = apart_by(direction_240(p.x - m.x, p.y - m.y), direction_240(q.x - m.x, q.y - m.y), 120, 10);
        if (parallel && across && clear_between(m, p) && clear_between(m, q))
            edge[i] = edge[nearest[0].second] = edge[nearest[1].second] = true;
    }
    for (size_t i = 0; i < minutiae.size(); ++i)
        if (edge[i])
            minutiae[i].direction = Minutia::kDeleted;
    drop_deleted(minutiae);

    // At most the hundred nearest to the middle.
    if (minutiae.size() > kMaxMinutiae) {
        int x0 = kWidth, x1 = 0, y0 = kHeight, y1 = 0;
        for (const Minutia& m : minutiae) {
            x0 = std::min<int>(x0, m.x);
            x1 = std::max<int>(x1, m.x);
            y0 = std::min<int>(y0, m.y);
            y1 = std::max<int>(y1, m.y);
        }
        const Minutia centre{static_cast<int16_t>((x0 + x1) / 2), static_cast<int16_t>((y0 + y1) / 2), Minutia::kEnding,
                             0};
        // The centre is that of the box around the points, not of the image. The stable sort keeps
        // equally distant points in their order.
        std::stable_sort(minutiae.begin(), minutiae.end(), [&](const Minutia& a, const Minutia& b) {
            return squared_distance(a, centre) < squared_distance(b, centre);
        });
        minutiae.resize(kMaxMinutiae);
    }
}

}  // namespace fingerprint
