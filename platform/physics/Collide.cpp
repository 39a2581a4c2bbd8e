#include "platform/physics/Collide.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zorvi::physics {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

float Length2(const glm::vec3& v) {
    return glm::dot(v, v);
}

float SignOf(float v) {
    return v < 0.0f ? -1.0f : 1.0f;
}

// A unit vector at right angles to the unit vector v.
glm::vec3 AnyPerpendicular(const glm::vec3& v) {
    const glm::vec3 other = std::fabs(v.x) < 0.57735f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    return glm::normalize(glm::cross(v, other));
}

struct SegmentPoints {
    float distance2 = 0.0f;
    glm::vec3 onFirst{0.0f};
    glm::vec3 onSecond{0.0f};
};

// Closest points of the segments p1-q1 and p2-q2; either may be a single point.
SegmentPoints ClosestSegmentSegment(const glm::vec3& p1, const glm::vec3& q1, const glm::vec3& p2,
                                    const glm::vec3& q2) {
    constexpr float kTiny = 1e-12f;
    const glm::vec3 d1 = q1 - p1;
    const glm::vec3 d2 = q2 - p2;
    const glm::vec3 r = p1 - p2;
    const float a = glm::dot(d1, d1);
    const float e = glm::dot(d2, d2);
    const float f = glm::dot(d2, r);
    float s = 0.0f;
    float t = 0.0f;
    if (a <= kTiny && e <= kTiny) {
        s = t = 0.0f;
    } else if (a <= kTiny) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = glm::dot(d1, r);
        if (e <= kTiny) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = glm::dot(d1, d2);
            const float denom = a * e - b * b;
            // Parallel segments: any s works, the clamping below finds the matching t.
            s = denom > 1e-9f * a * e ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            if (t < 0.0f) {
                t = 0.0f;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    SegmentPoints out;
    out.onFirst = p1 + d1 * s;
    out.onSecond = p2 + d2 * t;
    out.distance2 = Length2(out.onFirst - out.onSecond);
    return out;
}

glm::vec3 ClosestOnSegment(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b) {
    const glm::vec3 ab = b - a;
    const float len2 = Length2(ab);
    if (len2 <= 1e-12f) return a;
    return a + ab * std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f);
}

// Sphere and capsule pairs: two segments grown by their radii.
Separation SegmentSegment(const WorldShape& a, const WorldShape& b) {
    const SegmentPoints c = ClosestSegmentSegment(a.p0, a.p1, b.p0, b.p1);
    const float d = std::sqrt(c.distance2);
    glm::vec3 n;
    if (d > 1e-6f) {
        n = (c.onFirst - c.onSecond) / d;
    } else {
        // The cores cross: leave sideways, across both segments where they have a direction.
        const glm::vec3 da = a.p1 - a.p0;
        const glm::vec3 db = b.p1 - b.p0;
        const glm::vec3 cr = glm::cross(da, db);
        if (Length2(cr) > 1e-12f) {
            n = glm::normalize(cr);
        } else if (Length2(da) > 1e-12f) {
            n = AnyPerpendicular(glm::normalize(da));
        } else if (Length2(db) > 1e-12f) {
            n = AnyPerpendicular(glm::normalize(db));
        } else {
            n = glm::vec3(0, 1, 0);
        }
        if (glm::dot(n, a.center - b.center) < 0.0f) n = -n;
    }
    Separation s;
    s.distance = d - a.radius - b.radius;
    s.normal = n;
    s.pointA = c.onFirst - n * a.radius;
    s.pointB = c.onSecond + n * b.radius;
    return s;
}

// Whether the local segment l0-l1 meets the box [-h, h] (slab clipping).
bool SegmentMeetsBox(const glm::vec3& l0, const glm::vec3& l1, const glm::vec3& h) {
    const glm::vec3 d = l1 - l0;
    float tMin = 0.0f;
    float tMax = 1.0f;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-12f) {
            if (l0[i] < -h[i] || l0[i] > h[i]) return false;
            continue;
        }
        float t1 = (-h[i] - l0[i]) / d[i];
        float t2 = (h[i] - l0[i]) / d[i];
        if (t1 > t2) std::swap(t1, t2);
        tMin = std::max(tMin, t1);
        tMax = std::min(tMax, t2);
        if (tMin > tMax) return false;
    }
    return true;
}

// A capsule whose core segment is inside a box: the shallowest way out, by separating axes
// (the box's faces and the directions across segment and box edges), all in box space.
Separation SegmentBoxPenetration(const glm::vec3& l0, const glm::vec3& l1, const glm::vec3& h,
                                 float radius) {
    const glm::vec3 d = l1 - l0;
    const glm::vec3 mid = (l0 + l1) * 0.5f;
    const glm::vec3 half = d * 0.5f;
    float best = kInf;
    glm::vec3 bestAxis(0, 1, 0);
    auto test = [&](const glm::vec3& axis, float bias) {
        const float rb =
            h.x * std::fabs(axis.x) + h.y * std::fabs(axis.y) + h.z * std::fabs(axis.z);
        const float rs = std::fabs(glm::dot(half, axis));
        const float s = glm::dot(mid, axis);
        const float overlap = rb + rs - std::fabs(s);
        if (overlap + bias < best) {
            best = overlap;
            bestAxis = s >= 0.0f ? axis : -axis;
        }
    };
    test({1, 0, 0}, 0.0f);
    test({0, 1, 0}, 0.0f);
    test({0, 0, 1}, 0.0f);
    if (Length2(d) > 1e-12f) {
        const glm::vec3 dn = glm::normalize(d);
        for (int i = 0; i < 3; ++i) {
            glm::vec3 e(0.0f);
            e[i] = 1.0f;
            const glm::vec3 c = glm::cross(dn, e);
            // Face axes win near-ties so that resting contacts keep a steady normal.
            if (Length2(c) > 1e-6f) test(glm::normalize(c), 1e-4f);
        }
    }
    const glm::vec3 n = bestAxis;
    const float d0 = glm::dot(l0, n);
    const float d1 = glm::dot(l1, n);
    const glm::vec3 deepest = d0 < d1 - 1e-6f ? l0 : (d1 < d0 - 1e-6f ? l1 : mid);
    const float depth = best + radius;
    Separation s;
    s.distance = -depth;
    s.normal = n;
    s.pointA = deepest - n * radius;
    s.pointB = s.pointA + n * depth;
    return s;
}

// A sphere or capsule (a) against a box (b), worked in the box's frame.
Separation SegmentBox(const WorldShape& cap, const WorldShape& box) {
    const glm::mat3& rot = box.axes;
    const glm::mat3 inv = glm::transpose(rot);
    const glm::vec3 l0 = inv * (cap.p0 - box.center);
    const glm::vec3 l1 = inv * (cap.p1 - box.center);
    const glm::vec3& h = box.halfSize;

    Separation s;
    if (!SegmentMeetsBox(l0, l1, h)) {
        // Apart: the nearest pair involves a segment end or one of the twelve box edges.
        float best = kInf;
        glm::vec3 onSeg(0.0f);
        glm::vec3 onBox(0.0f);
        auto consider = [&](const glm::vec3& p, const glm::vec3& q) {
            const float d2 = Length2(p - q);
            if (d2 < best) {
                best = d2;
                onSeg = p;
                onBox = q;
            }
        };
        consider(l0, glm::clamp(l0, -h, h));
        consider(l1, glm::clamp(l1, -h, h));
        if (Length2(l1 - l0) > 1e-12f) {
            // An edge can be nearest only if the segment reaches past both faces that meet
            // there; that skips most edges (all of them for a capsule standing on a box).
            const glm::vec3 hi = glm::max(l0, l1);
            const glm::vec3 lo = glm::min(l0, l1);
            auto reaches = [&](int a, bool positive) {
                return positive ? hi[a] >= h[a] - 1e-5f : lo[a] <= -h[a] + 1e-5f;
            };
            for (int axis = 0; axis < 3; ++axis) {
                const int j = (axis + 1) % 3;
                const int k = (axis + 2) % 3;
                for (int corner = 0; corner < 4; ++corner) {
                    if (!reaches(j, corner & 1) || !reaches(k, corner & 2)) continue;
                    glm::vec3 e0(0.0f);
                    e0[j] = (corner & 1) ? h[j] : -h[j];
                    e0[k] = (corner & 2) ? h[k] : -h[k];
                    glm::vec3 e1 = e0;
                    e0[axis] = -h[axis];
                    e1[axis] = h[axis];
                    const SegmentPoints c = ClosestSegmentSegment(l0, l1, e0, e1);
                    consider(c.onFirst, c.onSecond);
                }
            }
        }
        const float dist = std::sqrt(best);
        if (dist > 1e-6f) {
            const glm::vec3 n = (onSeg - onBox) / dist;
            s.distance = dist - cap.radius;
            s.normal = rot * n;
            s.pointA = box.center + rot * (onSeg - n * cap.radius);
            s.pointB = box.center + rot * onBox;
            return s;
        }
    }
    s = SegmentBoxPenetration(l0, l1, h, cap.radius);
    s.normal = rot * s.normal;
    s.pointA = box.center + rot * s.pointA;
    s.pointB = box.center + rot * s.pointB;
    return s;
}

float BoxRadius(const WorldShape& box, const glm::vec3& axis) {
    return box.halfSize.x * std::fabs(glm::dot(box.axes[0], axis)) +
           box.halfSize.y * std::fabs(glm::dot(box.axes[1], axis)) +
           box.halfSize.z * std::fabs(glm::dot(box.axes[2], axis));
}

// The part of a box that reaches furthest along `dir`: one corner, an edge or a face.
int SupportFeature(const WorldShape& box, const glm::vec3& dir, glm::vec3 out[4]) {
    glm::vec3 base = box.center;
    int free[3];
    int freeCount = 0;
    for (int k = 0; k < 3; ++k) {
        const float dk = glm::dot(box.axes[k], dir);
        if (std::fabs(dk) < 1e-3f) {
            free[freeCount++] = k;
        } else {
            base += box.axes[k] * (SignOf(dk) * box.halfSize[k]);
        }
    }
    freeCount = std::min(freeCount, 2);
    const int count = 1 << freeCount;
    for (int c = 0; c < count; ++c) {
        glm::vec3 p = base;
        for (int f = 0; f < freeCount; ++f) {
            const int k = free[f];
            p += box.axes[k] * (((c >> f) & 1) ? box.halfSize[k] : -box.halfSize[k]);
        }
        out[c] = p;
    }
    return count;
}

// The mean of an incident feature, kept within the reference box's face across `faceAxis`.
glm::vec3 ClippedFeatureCentre(const WorldShape& reference, int faceAxis, const glm::vec3* pts,
                               int count) {
    glm::vec3 sum(0.0f);
    for (int i = 0; i < count; ++i) {
        glm::vec3 p = pts[i];
        for (int j = 0; j < 3; ++j) {
            if (j == faceAxis) continue;
            const glm::vec3& axis = reference.axes[j];
            const float c = glm::dot(p - reference.center, axis);
            const float clamped = std::clamp(c, -reference.halfSize[j], reference.halfSize[j]);
            p += axis * (clamped - c);
        }
        sum += p;
    }
    return sum / static_cast<float>(count);
}

// The edge of a box along axis `axis` that reaches furthest along `dir`.
void SupportEdge(const WorldShape& box, int axis, const glm::vec3& dir, glm::vec3& e0,
                 glm::vec3& e1) {
    glm::vec3 base = box.center;
    for (int k = 0; k < 3; ++k) {
        if (k == axis) continue;
        base += box.axes[k] * (SignOf(glm::dot(box.axes[k], dir)) * box.halfSize[k]);
    }
    const glm::vec3 along = box.axes[axis] * box.halfSize[axis];
    e0 = base - along;
    e1 = base + along;
}

// Two oriented boxes by the separating axis test over their 15 candidate axes.
Separation BoxBox(const WorldShape& a, const WorldShape& b) {
    const glm::vec3 t = a.center - b.center;
    float faceSep = -kInf;
    int faceIndex = 0;  // 0-2: a's axes, 3-5: b's axes
    glm::vec3 faceAxis(0, 1, 0);
    for (int i = 0; i < 3; ++i) {
        const glm::vec3& axis = a.axes[i];
        const float sep = std::fabs(glm::dot(t, axis)) - a.halfSize[i] - BoxRadius(b, axis);
        if (sep > faceSep) {
            faceSep = sep;
            faceIndex = i;
            faceAxis = axis;
        }
    }
    for (int i = 0; i < 3; ++i) {
        const glm::vec3& axis = b.axes[i];
        const float sep = std::fabs(glm::dot(t, axis)) - BoxRadius(a, axis) - b.halfSize[i];
        if (sep > faceSep) {
            faceSep = sep;
            faceIndex = 3 + i;
            faceAxis = axis;
        }
    }
    float edgeSep = -kInf;
    int edgeA = 0;
    int edgeB = 0;
    glm::vec3 edgeAxis(0, 1, 0);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const glm::vec3 c = glm::cross(a.axes[i], b.axes[j]);
            const float len2 = Length2(c);
            if (len2 < 1e-8f) continue;  // parallel edges: the face axes already cover them
            const glm::vec3 axis = c / std::sqrt(len2);
            const float sep =
                std::fabs(glm::dot(t, axis)) - BoxRadius(a, axis) - BoxRadius(b, axis);
            if (sep > edgeSep) {
                edgeSep = sep;
                edgeA = i;
                edgeB = j;
                edgeAxis = axis;
            }
        }
    }

    Separation s;
    s.distance = std::max(faceSep, edgeSep);
    // Face normals win near-ties: they give steadier contacts than edge pairs.
    const bool useEdge = edgeSep > faceSep + 1e-4f;
    glm::vec3 n = useEdge ? edgeAxis : faceAxis;
    if (glm::dot(t, n) < 0.0f) n = -n;
    s.normal = n;
    const float sep = s.distance;
    glm::vec3 pts[4];
    if (useEdge) {
        glm::vec3 a0, a1, b0, b1;
        SupportEdge(a, edgeA, -n, a0, a1);
        SupportEdge(b, edgeB, n, b0, b1);
        const SegmentPoints c = ClosestSegmentSegment(a0, a1, b0, b1);
        s.pointA = c.onFirst;
        s.pointB = c.onSecond;
    } else if (faceIndex < 3) {
        // a's face is the reference; b's part nearest to it is the incident feature.
        const int count = SupportFeature(b, n, pts);
        s.pointB = ClippedFeatureCentre(a, faceIndex, pts, count);
        s.pointA = s.pointB + n * sep;
    } else {
        const int count = SupportFeature(a, -n, pts);
        s.pointA = ClippedFeatureCentre(b, faceIndex - 3, pts, count);
        s.pointB = s.pointA - n * sep;
    }
    return s;
}

Separation Flipped(Separation s) {
    s.normal = -s.normal;
    std::swap(s.pointA, s.pointB);
    return s;
}

// Sphere ray test from outside; returns the entry distance or a negative number.
float RaySphere(const glm::vec3& o, const glm::vec3& d, const glm::vec3& c, float r) {
    const glm::vec3 oc = o - c;
    const float b = glm::dot(d, oc);
    const float cc = glm::dot(oc, oc) - r * r;
    const float h = b * b - cc;
    if (h < 0.0f) return -1.0f;
    return -b - std::sqrt(h);
}

bool RayCapsule(const WorldShape& cap, const glm::vec3& o, const glm::vec3& d, float maxDistance,
                RayHit* hit) {
    const float r = cap.radius;
    if (Length2(o - ClosestOnSegment(o, cap.p0, cap.p1)) < r * r) return false;  // inside
    const glm::vec3 ba = cap.p1 - cap.p0;
    const glm::vec3 oa = o - cap.p0;
    const float baba = glm::dot(ba, ba);
    float t = -1.0f;
    if (baba > 1e-12f) {
        const float bard = glm::dot(ba, d);
        const float baoa = glm::dot(ba, oa);
        const float rdoa = glm::dot(d, oa);
        const float oaoa = glm::dot(oa, oa);
        const float qa = baba - bard * bard;
        if (qa > 1e-9f * baba) {
            const float qb = baba * rdoa - baoa * bard;
            const float qc = baba * oaoa - baoa * baoa - r * r * baba;
            const float h = qb * qb - qa * qc;
            if (h < 0.0f) return false;
            const float tc = (-qb - std::sqrt(h)) / qa;
            const float y = baoa + tc * bard;
            if (y > 0.0f && y < baba) {
                t = tc;
            } else {
                t = RaySphere(o, d, y <= 0.0f ? cap.p0 : cap.p1, r);
            }
        } else {
            // Along the axis: the nearer cap in front.
            const float t0 = RaySphere(o, d, cap.p0, r);
            const float t1 = RaySphere(o, d, cap.p1, r);
            if (t0 >= 0.0f && t1 >= 0.0f) {
                t = std::min(t0, t1);
            } else {
                t = std::max(t0, t1);
            }
        }
    } else {
        t = RaySphere(o, d, cap.p0, r);
    }
    if (!(t >= 0.0f) || t > maxDistance) return false;
    const glm::vec3 p = o + d * t;
    const glm::vec3 q = ClosestOnSegment(p, cap.p0, cap.p1);
    const glm::vec3 n = p - q;
    hit->distance = t;
    hit->point = p;
    hit->normal = Length2(n) > 1e-12f ? glm::normalize(n) : -d;
    return true;
}

bool RayBox(const WorldShape& box, const glm::vec3& o, const glm::vec3& d, float maxDistance,
            RayHit* hit) {
    const glm::mat3 inv = glm::transpose(box.axes);
    const glm::vec3 lo = inv * (o - box.center);
    const glm::vec3 ld = inv * d;
    const glm::vec3& h = box.halfSize;
    float tMin = -kInf;
    float tMax = kInf;
    int entryAxis = -1;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(ld[i]) < 1e-12f) {
            if (lo[i] < -h[i] || lo[i] > h[i]) return false;
            continue;
        }
        float t1 = (-h[i] - lo[i]) / ld[i];
        float t2 = (h[i] - lo[i]) / ld[i];
        if (t1 > t2) std::swap(t1, t2);
        if (t1 > tMin) {
            tMin = t1;
            entryAxis = i;
        }
        tMax = std::min(tMax, t2);
        if (tMin > tMax) return false;
    }
    if (entryAxis < 0 || tMin < 0.0f || tMin > maxDistance) return false;
    glm::vec3 ln(0.0f);
    ln[entryAxis] = ld[entryAxis] > 0.0f ? -1.0f : 1.0f;
    hit->distance = tMin;
    hit->point = o + d * tMin;
    hit->normal = box.axes * ln;
    return true;
}

}  // namespace

Separation Separate(const WorldShape& a, const WorldShape& b) {
    const bool aBox = a.type == ShapeType::Box;
    const bool bBox = b.type == ShapeType::Box;
    if (aBox && bBox) return BoxBox(a, b);
    if (aBox) return Flipped(SegmentBox(b, a));
    if (bBox) return SegmentBox(a, b);
    if (a.type == ShapeType::Sphere && b.type == ShapeType::Sphere) {
        // Bullets meeting bullets: the common case gets the plain formula.
        const glm::vec3 d = a.center - b.center;
        const float dist = std::sqrt(Length2(d));
        if (dist > 1e-6f) {
            const glm::vec3 n = d / dist;
            Separation s;
            s.distance = dist - a.radius - b.radius;
            s.normal = n;
            s.pointA = a.center - n * a.radius;
            s.pointB = b.center + n * b.radius;
            return s;
        }
    }
    return SegmentSegment(a, b);
}

bool RayCast(const WorldShape& shape, const glm::vec3& origin, const glm::vec3& direction,
             float maxDistance, RayHit* hit) {
    RayHit local;
    RayHit* out = hit ? hit : &local;
    if (shape.type == ShapeType::Box) return RayBox(shape, origin, direction, maxDistance, out);
    return RayCapsule(shape, origin, direction, maxDistance, out);
}

bool Sweep(const WorldShape& a, const glm::vec3& motion, const WorldShape& b, float tolerance,
           SweepHit* hit) {
    SweepHit local;
    SweepHit* out = hit ? hit : &local;
    const Separation start = Separate(a, b);
    if (!std::isfinite(start.distance)) return false;
    if (start.distance <= tolerance) {
        out->fraction = 0.0f;
        out->startedInside = start.distance <= 0.0f;
        out->contact = start;
        return true;
    }
    const float length = std::sqrt(Length2(motion));
    if (!(length > 1e-9f) || start.distance > length) return false;
    if (a.type == ShapeType::Sphere && b.type == ShapeType::Sphere) {
        // Two spheres: the first time their centres come within the radii plus the tolerance,
        // in the form that keeps its precision when the motion is long.
        const glm::vec3 d = a.center - b.center;
        const float reach = a.radius + b.radius + tolerance;
        const float half = glm::dot(d, motion);
        const float c = Length2(d) - reach * reach;
        const float disc = half * half - Length2(motion) * c;
        if (!(half < 0.0f) || !(disc >= 0.0f)) return false;
        const float t = c / (-half + std::sqrt(disc));
        if (!(t >= 0.0f) || t > 1.0f) return false;
        out->fraction = t;
        out->startedInside = false;
        out->contact = Separate(a.Translated(motion * t), b);
        return true;
    }
    float t = 0.0f;
    Separation current = start;
    for (int i = 0; i < 64; ++i) {
        // The gap shrinks no faster than the motion, so advancing by it cannot pass through b.
        const float next = t + current.distance / length;
        if (next > 1.0f) return false;
        const Separation s = Separate(a.Translated(motion * next), b);
        if (!std::isfinite(s.distance)) return false;  // numbers out of range: no answer
        if (s.distance <= tolerance) {
            out->fraction = next;
            out->startedInside = false;
            out->contact = s;
            return true;
        }
        // A convex gap that stopped shrinking will only grow from here.
        if (s.distance >= current.distance) return false;
        t = next;
        current = s;
    }
    // Still closing in after many steps: a grazing pass; count it as a touch to stay safe.
    out->fraction = t;
    out->startedInside = false;
    out->contact = current;
    return true;
}

}  // namespace zorvi::physics
