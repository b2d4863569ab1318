// The order of slides in films. Every slide stands in exactly one film; a film without a
// name is its own film, never joined with another one by name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quenby {

struct Film {
    std::string name;
    std::vector<int32_t> slides;
};

class FilmBook {
public:
    void startFilm(int32_t slide);
    void insertAfter(int32_t after, int32_t slide);
    void remove(int32_t slide);
    void clear() { films_.clear(); }

    const Film* filmOf(int32_t slide) const;
    // The other slides of the slide's film.
    std::vector<int32_t> others(int32_t slide) const;

    // "<", ">", "<<", ">>": the slide reached, which is `slide` itself at the film's ends;
    // 0 for an unknown move or slide.
    int32_t step(int32_t slide, std::string_view move) const;
    // Moves the slide within its film the same way; false for an unknown move or slide.
    bool move(int32_t slide, std::string_view move);

    // Names the slide's film. When another film has that name, the slide joins that film at
    // its end instead, as one name stands for one film.
    void setFilm(int32_t slide, const std::string& name);

private:
    Film* find(int32_t slide);
    static std::size_t indexIn(const Film& film, int32_t slide);
    static int32_t targetIndex(std::size_t index, std::size_t size, std::string_view move);

    std::vector<Film> films_;
};

} // namespace quenby
