/*
 * Shows one list of videos as rows and keeps at most one row selected, by index in m_selectedRow.
 * A tap moves the selection, shows the row's buttons and pushes the video's page; the table is
 * that page's delegate and pops it on request. Because the selection is an index and not an id,
 * each change to the list has to correct it. Handing out cells and removing a video take the same
 * lock.
 */
#include "Classes/Sharing/Media/MediaListTableView.h"

#include "Platform/Core/Device.h"
#include "Platform/UI/ImageView.h"

std::shared_ptr<MediaListTableView>
MediaListTableView::initWithFrameStyleMediaList(const pf::Rect& frame, pf::TableViewStyle style,
                                                std::shared_ptr<MediaInfoList> list) {
    auto table = pf::View::make<MediaListTableView>(frame, style);
    // A null list becomes a fresh empty one, so the other methods use m_tableData without a check.
    table->m_tableData = list ? std::move(list) : std::make_shared<MediaInfoList>();
    table->m_isIpad = pf::Device::isPad();
    table->setDataSource(table);
    table->setDelegate(table);
    table->reloadData();
    return table;
}

int MediaListTableView::tableViewNumberOfRowsInSection(pf::TableView&, int) {
    return static_cast<int>(m_tableData->size());
}

std::shared_ptr<MediaInfoTableViewCell> MediaListTableView::mediaCellAt(int row) const {
    return std::dynamic_pointer_cast<MediaInfoTableViewCell>(cellForRowAtIndexPath({0, row}));
}

std::shared_ptr<pf::TableViewCell> MediaListTableView::tableViewCellForRowAtIndexPath(pf::TableView&,
                                                                                      pf::IndexPath path) {
    std::lock_guard lock(m_lock);
    const auto& media = m_tableData->at(static_cast<std::size_t>(path.row));
    const double height = m_isIpad ? 320 : 120;
    if (auto cell =
            std::dynamic_pointer_cast<MediaInfoTableViewCell>(dequeueReusableCellWithIdentifier(kCellIdentifier))) {
        // A recycled cell comes with its selected look hidden, so if it is for the selected row
        // the selection is dropped too; otherwise m_selectedRow would name a row that no longer
        // looks selected.
        if (path.row == m_selectedRow)
            m_selectedRow = -1;
        cell->selectedBackView()->setHidden(true);
        cell->populateCellWithMedia(media);
        return cell;
    }
    auto cell = MediaInfoTableViewCell::initWithStyleReuseIdentifierMediaInfo(pf::TableViewCellStyle::Default,
                                                                              kCellIdentifier, media);
    cell->setFrame(pf::Rect{0, 0, bounds().width(), height});
    auto background = pf::View::make<pf::ImageView>(cell->bounds());
    background->setImage(pf::Image::named(m_isIpad ? "movie-backgroundIpad.png" : "movie-background.png"));
    cell->insertSubviewAtIndex(background, 0);
    cell->setBackgroundColor(pf::Color{0, 0, 0, 0});
    cell->setSelectionStyle(pf::TableViewCellSelectionStyle::None);
    return cell;
}

void MediaListTableView::tableViewDidSelectRowAtIndexPath(pf::TableView&, pf::IndexPath path) {
    auto cell = mediaCellAt(path.row);
    if (!cell)
        return;
    // With row 2 selected, a tap on row 5 resets row 2 and gives row 5 its buttons; with -1 there
    // is nothing to reset. A second tap on row 5 adds no buttons again but still opens the page.
    if (m_selectedRow >= 0 && m_selectedRow != path.row) {
        resetRowInTable(m_selectedRow);
        cell->showButtons();
    } else if (m_selectedRow < 0) {
        cell->showButtons();
    }
    openYoutubePreveiewAndTitle(cell->mediaInfo()->mediaUrl, cell->mediaInfo()->title);
    cell->selectedBackView()->setHidden(false);
    m_selectedRow = path.row;
}

// Leaves m_selectedRow as it is, so a caller that goes on using the table sets the new value
// itself.
void MediaListTableView::resetRowInTable(int row) {
    deselectRowAtIndexPathAnimated({0, row}, true);
    if (auto cell = mediaCellAt(row)) {
        cell->selectedBackView()->setHidden(true);
        cell->removeButtons();
    }
}

void MediaListTableView::cleanSelectedRow() {
    if (m_selectedRow >= 0)
        resetRowInTable(m_selectedRow);
}

void MediaListTableView::cancelSelectors() {
    if (m_selectedRow >= 0)
        if (auto cell = mediaCellAt(m_selectedRow))
            cell->flagTouchCancel();
}

void MediaListTableView::removeCellById(const std::string& videoId) {
    if (videoId.empty())
        return;
    // The lock has to be recursive: reloadData below can ask for cells on this same thread, and
    // tableViewCellForRowAtIndexPath takes the lock again.
    std::lock_guard lock(m_lock);
    int index = -1;
    for (std::size_t i = 0; i < m_tableData->size(); ++i)
        if ((*m_tableData)[i]->videoId == videoId) {
            index = static_cast<int>(i);
            break;
        }
    if (index < 0)
        return;
    // With row 4 selected, removing row 2 makes it 3, removing row 4 makes it -1 and removing row
    // 6 leaves it at 4.
    if (m_selectedRow == index)
        m_selectedRow = -1;
    else if (m_selectedRow > index)
        --m_selectedRow;
    if (auto cell = mediaCellAt(index))
        cell->removeButtons();
    // The list is the tab's own, so the video is gone for its other holders as well. The cell was
    // looked up before this, while the index still meant this video.
    m_tableData->erase(m_tableData->begin() + index);
    // The reload hands out the cells again as if scrolled, which would drop the selection.
    const int keep = m_selectedRow;
    reloadData();
    m_selectedRow = keep;
    // The reload made fresh cells: the selection moves with its video.
    if (m_selectedRow >= 0)
        if (auto cell = mediaCellAt(m_selectedRow)) {
            cell->setSelected(true);
            cell->selectedBackView()->setHidden(false);
        }
}

void MediaListTableView::openYoutubePreveiewAndTitle(const std::string& url, const std::string& title) {
    if (url.empty())
        return;
    // The member keeps the controller after this call; without a parent navigation it is created
    // but not shown.
    m_ytc = Y4YouTubeController::initURL(url);
    m_ytc->setLabelTitle(title);
    m_ytc->setDelegate(std::static_pointer_cast<MediaListTableView>(shared_from_this()));
    if (m_parentNavigation)
        m_parentNavigation->pushViewController(m_ytc, true);
}

void MediaListTableView::closeYoutubePreveiew() {
    if (m_parentNavigation)
        m_parentNavigation->popViewControllerAnimated(true);
}
