/*
 * Keeps slides grouped into ordered films, each a name plus a list of slide numbers, all held in
 * one vector of films. Every operation first finds the slide's film by a linear scan, so a slide
 * number that appears nowhere is ignored or answered with 0 or false. A film whose last slide
 * leaves is erased from the vector, and step and move share one rule for turning a move string
 * into a position.
 */
#include "film_book.h"

#include <algorithm>

namespace quenby {

void FilmBook::startFilm(int32_t slide) { films_.push_back(Film{{}, {slide}}); }

// An unknown `after` starts a new film for the slide instead of failing.
void FilmBook::insertAfter(int32_t after, int32_t slide)
{
    Film* film = find(after);
    if (!film) {
        startFilm(slide);
        return;
    }
    // The slide goes right behind `after`: with slides {4, 7, 9} and after 7, index 1 plus one
    // puts it before 9, giving {4, 7, slide, 9}.
    auto at = film->slides.begin() + std::ptrdiff_t(indexIn(*film, after)) + 1;
    film->slides.insert(at, slide);
}

void FilmBook::remove(int32_t slide)
{
    Film* film = find(slide);
    if (!film)
        return;
    std::erase(film->slides, slide);
    // The erase position is taken as an offset from data() because find returned a pointer;
    // erasing moves later films, so `film` is not used after it.
    if (film->slides.empty())
        films_.erase(films_.begin() + (film - films_.data()));
}

const Film* FilmBook::filmOf(int32_t slide) const { return const_cast<FilmBook*>(this)->find(slide); }

std::vector<int32_t> FilmBook::others(int32_t slide) const
{
    std::vector<int32_t> result;
    if (const Film* film = filmOf(slide))
        for (int32_t id : film->slides)
            if (id != slide)
                result.push_back(id);
    return result;
}

// "<" at index 0 stays at 0 and ">" at the last index stays there, which is why step returns the
// slide itself at the film's ends. Every caller passes a size of at least 1, as the slide was
// found in the film.
int32_t FilmBook::targetIndex(std::size_t index, std::size_t size, std::string_view move)
{
    if (move == "<")
        return int32_t(index == 0 ? 0 : index - 1);
    if (move == ">")
        return int32_t(std::min(index + 1, size - 1));
    if (move == "<<")
        return 0;
    if (move == ">>")
        return int32_t(size - 1);
    return -1;
}

int32_t FilmBook::step(int32_t slide, std::string_view move) const
{
    const Film* film = filmOf(slide);
    if (!film)
        return 0;
    int32_t target = targetIndex(indexIn(*film, slide), film->slides.size(), move);
    return target < 0 ? 0 : film->slides[std::size_t(target)];
}

bool FilmBook::move(int32_t slide, std::string_view move)
{
    Film* film = find(slide);
    if (!film)
        return false;
    std::size_t from = indexIn(*film, slide);
    int32_t to = targetIndex(from, film->slides.size(), move);
    if (to < 0)
        return false;
    // The slide is taken out before inserting, so `to` counts positions in the shortened list:
    // moving 4 in {4, 7, 9} with ">" gives target 1 and the result {7, 4, 9}.
    film->slides.erase(film->slides.begin() + std::ptrdiff_t(from));
    film->slides.insert(film->slides.begin() + to, slide);
    return true;
}

void FilmBook::setFilm(int32_t slide, const std::string& name)
{
    Film* own = find(slide);
    if (!own)
        return;
    // An empty name never counts as already matching, and the search never matches an empty name,
    // so naming with "" only clears this film's name.
    if (own->name == name && !name.empty())
        return;
    auto named = std::find_if(films_.begin(), films_.end(),
                              [&](const Film& f) { return !name.empty() && f.name == name; });
    if (named == films_.end()) {
        own->name = name;
        return;
    }
    int32_t id = slide;
    named->slides.push_back(id);
    // `named` may move when the old film goes away; it is no longer needed.
    std::erase(own->slides, id);
    if (own->slides.empty())
        films_.erase(films_.begin() + (own - films_.data()));
}

Film* FilmBook::find(int32_t slide)
{
    for (auto& film : films_)
        if (std::find(film.slides.begin(), film.slides.end(), slide) != film.slides.end())
            return &film;
    return nullptr;
}

std::size_t FilmBook::indexIn(const Film& film, int32_t slide)
{
    return std::size_t(std::find(film.slides.begin(), film.slides.end(), slide) - film.slides.begin());
}

} // namespace quenby
