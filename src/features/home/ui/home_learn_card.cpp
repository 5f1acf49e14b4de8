/*
 * Offers the way back into the lessons as a card, a skeleton or nothing. The constructor and each
 * change of the course lead to refresh(), which derives the state and the copy and rebuilds the
 * child widgets only if either differs from what is on show.
 */
#include "features/home/ui/home_learn_card.h"

#include "design/layout.h"
#include "design/icons.h"
#include "design/skeleton.h"
#include "design/text.h"
#include "features/home/ui/home_parts.h"
#include "features/learn/api.h"
#include "features/lobby/api.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vt {

HomeLearnCard::HomeLearnCard(state::Scope& scope, QWidget* parent) : QWidget(parent), scope_(scope) {
    homeColumn(this);
    watch_ = scope_.watch(learnCourseProvider, [this] { refresh(); });
    refresh();
}

void HomeLearnCard::refresh() {
    const auto course = scope_.read(learnCourseProvider);
    const Shows shows = course.value ? Shows::card : course.error ? Shows::nothing : Shows::skeleton;
    std::optional<HomeLearnCopy> copy;
    if (course.value) copy = homeLearnCopy(*course.value);
    // A reload that gives the same copy leaves the widgets alone. shows_ starts as none, which no
    // reading produces, so the first call always builds.
    if (shows == shows_ && copy == copy_) return;
    shows_ = shows;
    copy_ = copy;
    vtClearLayout(layout());
    // Runs before the early return, so a hidden card comes back once a later load succeeds.
    setVisible(shows != Shows::nothing);
    if (shows == Shows::nothing) return;
    if (shows == Shows::skeleton) {
        auto* sk = new VtSkeletonCard({0.24, 0.72}, std::nullopt, this);
        sk->setObjectName(QStringLiteral("home-learn-skeleton"));
        layout()->addWidget(new VtSkeletonScope(sk, this));
        return;
    }
    auto* card = homeCard(QStringLiteral("home-learn-card"), this);
    card->setAccessibleName(copy->title);
    // Holds its own copy of the data, because the local one is gone when refresh() returns.
    card->setAction([card, c = *copy] {
        if (c.lesson) {
            homePush(card, c.target);
        } else {
            homeGo(card, c.target);
        }
    });
    auto* col = card->column();
    auto* head = homeRow(8);
    head->addWidget(homeText(QStringLiteral("学习路线"), VtTextStyle(12, 400, VtColor::textSubtle), card), 1);
    head->addWidget(new VtIcon(icons::chevronRight, 18, VtColor::textSubtle, card), 0, Qt::AlignVCenter);
    col->addLayout(head);
    col->addSpacing(4);
    col->addWidget(homeText(copy->title, vtThemeData(this).textTheme.titleMedium, card, QStringLiteral("home-learn-title")));
    col->addSpacing(4);
    col->addWidget(homeText(copy->detail, VtTextStyle(12, 400, VtColor::textSubtle), card, QStringLiteral("home-learn-detail")));
    layout()->addWidget(card);
}

}  // namespace vt
