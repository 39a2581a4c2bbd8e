// Small named choices of the user-interface components, written as strings in data files, so a
// misspelt value stops the load with a clear message instead of drawing something odd.
#pragma once

#include <array>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/core/Fields.h"

namespace zorvi {

/// How a canvas turns canvas units into pixels.
enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };

/// The outline an Image is drawn with.
enum class ImageShape { Rect, Rounded, Circle };

/// Where a Text's lines sit inside its rectangle.
enum class TextAlignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

/// The data-file names of an enum's values; specialised for each named enum.
template <class E>
struct UiEnumNames;

template <>
struct UiEnumNames<CanvasScaleMode> {
    static constexpr std::array<std::pair<CanvasScaleMode, const char*>, 2> kNames{{
        {CanvasScaleMode::ConstantPixelSize, "constantPixelSize"},
        {CanvasScaleMode::ScaleWithScreenSize, "scaleWithScreenSize"},
    }};
};

template <>
struct UiEnumNames<ImageShape> {
    static constexpr std::array<std::pair<ImageShape, const char*>, 3> kNames{{
        {ImageShape::Rect, "rect"},
        {ImageShape::Rounded, "rounded"},
        {ImageShape::Circle, "circle"},
    }};
};

template <>
struct UiEnumNames<TextAlignment> {
    static constexpr std::array<std::pair<TextAlignment, const char*>, 9> kNames{{
        {TextAlignment::UpperLeft, "upperLeft"},
        {TextAlignment::UpperCenter, "upperCenter"},
        {TextAlignment::UpperRight, "upperRight"},
        {TextAlignment::MiddleLeft, "middleLeft"},
        {TextAlignment::MiddleCenter, "middleCenter"},
        {TextAlignment::MiddleRight, "middleRight"},
        {TextAlignment::LowerLeft, "lowerLeft"},
        {TextAlignment::LowerCenter, "lowerCenter"},
        {TextAlignment::LowerRight, "lowerRight"},
    }};
};

/// An enum with data-file names.
template <class E>
concept UiNamedEnum = std::is_enum_v<E> && requires {
    UiEnumNames<E>::kNames;
};

/// The data-file name of a value ("" for a value outside the list).
template <UiNamedEnum E>
const char* UiEnumName(E value) {
    for (const auto& [v, name] : UiEnumNames<E>::kNames)
        if (v == value) return name;
    return "";
}

/// Named enums load from and dump to their names.
template <UiNamedEnum E>
struct FieldTraits<E> : PlainClone<E> {
    static void Load(E& out, const Json& v, LoadContext& ctx) {
        if (v.is_string()) {
            const std::string s = v.get<std::string>();
            for (const auto& [value, name] : UiEnumNames<E>::kNames)
                if (s == name) {
                    out = value;
                    return;
                }
        }
        std::string expected = "one of";
        for (size_t i = 0; i < UiEnumNames<E>::kNames.size(); ++i)
            expected +=
                std::string(i == 0 ? " \"" : ", \"") + UiEnumNames<E>::kNames[i].second + "\"";
        ctx.Fail(expected);
    }
    static Json Dump(E value, const DumpContext&) { return UiEnumName(value); }
};

}  // namespace zorvi
