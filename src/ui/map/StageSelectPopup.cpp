#include "ui/map/StageSelectPopup.h"

#include <algorithm>
#include <string>

#include "data/PlayerPlayedHistory.h"
#include "data/StageConfigFile.h"
#include "data/UserProfileData.h"
#include "platform/resources/Resources.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/TextFormat.h"
#include "platform/ui/Mask.h"
#include "ui/RaceScreensHost.h"
#include "ui/UiLook.h"

namespace {
constexpr int kGuideStage = 6;  // the stage the map's guide hand points at
}

StageSelectPopup* StageSelectPopup::Load(engine::Transform* parent, RaceScreensHost& host, bool needButtonGuide,
                                         bool allStages) {
    engine::GameObject* go = engine::Resources::Instantiate(kResourcePath, parent);
    StageSelectPopup* popup = go ? go->GetComponent<StageSelectPopup>() : nullptr;
    if (popup) popup->Setup(host, needButtonGuide, allStages);
    return popup;
}

void StageSelectPopup::Setup(RaceScreensHost& host, bool needButtonGuide, bool allStages) {
    m_Host = &host;
    NeedButtonGuide = needButtonGuide;
    m_AllStages = allStages;
    const int reached = std::max(1, host.Profile().maxLevel);
    m_StageCount = allStages ? host.Catalogue().Count() : reached + kLockedAhead;
    engine::Ref<StageSelectPopup> self(this);
    if (m_ButtonClose) m_ButtonClose->onClick.AddListener([self] {
        if (self) self->ClosePage();
    });
}

void StageSelectPopup::Start() {
    UIPopupBase::Start();
    engine::RecyclingList* list = m_List.get();
    if (!list || !m_Host) return;
    list->SetSource(this, this);
    list->totalCount = (m_StageCount + kButtonsPerRow - 1) / kButtonsPerRow;
    // The furthest stage reached starts in view, one row below the top where there is one above it.
    const int current = m_AllStages ? m_Host->StageIndex() : m_Host->Profile().maxLevel;
    list->RefillCells(std::max(0, rowOf(std::max(1, current)) - 1), true);
}

engine::GameObject* StageSelectPopup::ProvideCell(int /*index*/) {
    while (!m_Parked.empty()) {
        engine::Ref<engine::GameObject> parked = m_Parked.back();
        m_Parked.pop_back();
        if (parked) {
            parked->SetActive(true);
            return parked.get();
        }
    }
    StageSelectRow* row = StageSelectRow::Build(m_List ? &m_List->content->transform() : &transform());
    engine::Ref<StageSelectPopup> self(this);
    engine::Ref<StageSelectRow> rowRef(row);
    for (size_t k = 0; k < row->buttons.size(); ++k) {
        if (!row->buttons[k].button) continue;
        row->buttons[k].button->onClick.AddListener([self, rowRef, k] {
            if (self && rowRef) self->Pick(rowRef->buttons[k].stageIndex);
        });
    }
    return &row->gameObject();
}

void StageSelectPopup::FillCell(engine::GameObject* cell, int index) {
    StageSelectRow* row = cell ? cell->GetComponent<StageSelectRow>() : nullptr;
    if (!row || !m_Host) return;
    const int reached = m_Host->Profile().maxLevel;
    for (size_t k = 0; k < row->buttons.size(); ++k) {
        StageSelectButton& b = row->buttons[k];
        const int stage = index * kButtonsPerRow + static_cast<int>(k) + 1;
        b.stageIndex = stage;
        if (!b.button) continue;
        const bool present = stage <= m_StageCount;
        b.button->gameObject().SetActive(present);
        if (!present) continue;
        const bool played = stage < reached;
        const bool current = stage == reached;
        const bool open = m_AllStages || stage <= reached;
        b.button->SetInteractable(open);
        b.button->transform().SetLocalScale(engine::Vector3(current ? 1.08f : 1.0f));
        if (b.background) {
            const char* look = current ? "btn_yellow" : (played ? "btn_green" : (open ? "btn_blue" : "btn_grey"));
            b.background->sprite = engine::GetSprite(look);
        }
        if (b.number) {
            b.number->text = engine::Format("{0}", stage);
            b.number->color = open ? engine::Color::White() : engine::Color(1.0f, 1.0f, 1.0f, 0.7f);
        }
        if (b.lock) b.lock->gameObject().SetActive(!open);
        int cup = 0;
        if (played || m_AllStages) {
            if (const StageItemHistory* h = PlayerPlayedHistory::Instance().GetHistory(std::to_string(stage))) cup = h->winIndex;
        }
        if (b.cup) {
            const bool showCup = cup >= 1 && cup <= 3;
            b.cup->gameObject().SetActive(showCup);
            if (showCup) b.cup->sprite = engine::GetSprite("cup_" + std::to_string(cup));
        }
        if (b.caption) {
            const StageItemConfigData* record = m_AllStages ? m_Host->Catalogue().GetStageItemData(stage) : nullptr;
            b.caption->gameObject().SetActive(record != nullptr);
            if (record) b.caption->text = record->name;
        }
        if (NeedButtonGuide && stage == kGuideStage && !m_GuideHand) {
            engine::RectTransform* hand = engine::CreateUIRect("GuideHand", &b.button->transform());
            hand->SetAnchors({0.5f, 0.0f}, {0.5f, 0.0f});
            hand->SetSizeDelta({120.0f, 120.0f});
            hand->SetAnchoredPosition({50.0f, -30.0f});
            auto* img = hand->gameObject().AddComponent<engine::Image>();
            img->sprite = engine::GetSprite("hand");
            img->raycastTarget = false;
            m_GuideHand = &hand->gameObject();
        }
    }
}

void StageSelectPopup::TakeBackCell(engine::GameObject* cell) {
    if (!cell) return;
    cell->SetActive(false);
    if (m_ParkingRoot) cell->transform().SetParent(&m_ParkingRoot->transform());
    m_Parked.emplace_back(cell);
}

const StageSelectButton* StageSelectPopup::FindButton(int stageIndex) const {
    if (!m_List) return nullptr;
    for (const auto& [index, cell] : m_List->cells()) {
        StageSelectRow* row = cell ? cell->GetComponent<StageSelectRow>() : nullptr;
        if (!row) continue;
        for (const StageSelectButton& b : row->buttons)
            if (b.stageIndex == stageIndex && b.button && b.button->gameObject().activeSelf()) return &b;
    }
    return nullptr;
}

void StageSelectPopup::Pick(int stageIndex) {
    if (inClose() || stageIndex < 1 || stageIndex > m_StageCount) return;
    if (!m_AllStages && m_Host && stageIndex > m_Host->Profile().maxLevel) return;
    m_PickedIndex = stageIndex;
    ClosePage();
}

void StageSelectPopup::ClosePage() {
    if (inClose()) return;
    UIPopupBase::ClosePage();
    if (m_PickCalled) return;
    m_PickCalled = true;
    const StageItemConfigData* record =
        m_PickedIndex > 0 && m_Host ? m_Host->Catalogue().GetStageItemData(m_PickedIndex) : nullptr;
    if (OnPickAction) OnPickAction(record, record ? m_PickedIndex : 0);
}

// ---- Templates -----------------------------------------------------------------------------------------

namespace {
constexpr float kRowHeight = 230.0f;    // canvas units
constexpr float kButtonSize = 180.0f;
constexpr float kListWidth = 860.0f;
}  // namespace

StageSelectRow* StageSelectRow::Build(engine::Transform* parent) {
    using engine::Vector2;
    engine::RectTransform* root = engine::CreateUIRect("StageRow", parent);
    root->SetAnchors(Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f));
    root->SetPivot(Vector2(0.5f, 1.0f));
    root->SetSizeDelta(Vector2(0.0f, kRowHeight));
    StageSelectRow* row = root->gameObject().AddComponent<StageSelectRow>();
    const float pitch = kListWidth / StageSelectPopup::kButtonsPerRow;
    for (int k = 0; k < StageSelectPopup::kButtonsPerRow; ++k) {
        StageSelectButton b;
        const Vector2 at{(static_cast<float>(k) + 0.5f) * pitch - kListWidth * 0.5f, 0.0f};
        uilook::BigButton face = uilook::MakeButton(&root->transform(), "Stage" + std::to_string(k), Vector2(0.5f), at,
                                                    Vector2(kButtonSize), uilook::Face::Green, "");
        b.button = face.button;
        b.background = face.face;
        uilook::TextStyle number;
        number.size = 72;
        b.number = uilook::Caption(&face.rect->transform(), "Number", Vector2(0.5f), Vector2(0.0f, 10.0f),
                                   Vector2(kButtonSize, 100.0f), "1", number);
        uilook::TextStyle caption;
        caption.size = 26;
        b.caption = uilook::Caption(&face.rect->transform(), "Name", Vector2(0.5f, 0.0f), Vector2(0.0f, 18.0f),
                                    Vector2(kButtonSize, 36.0f), "", caption);
        engine::RectTransform* cup = uilook::Place(&face.rect->transform(), "Cup", Vector2(1.0f, 1.0f), Vector2(24.0f, 24.0f),
                                                   Vector2(84.0f));
        b.cup = uilook::AddPicture(cup, "cup_1");
        engine::RectTransform* lock = uilook::Place(&face.rect->transform(), "Lock", Vector2(1.0f, 0.0f), Vector2(10.0f, -10.0f),
                                                    Vector2(70.0f));
        b.lock = uilook::AddPicture(lock, "lock");
        row->buttons.push_back(b);
    }
    return row;
}

void StageSelectPopup::RegisterTemplate(engine::ResourceStore& store) {
    store.RegisterPrefab(kResourcePath, [](engine::Transform* parent) {
        using engine::Vector2;
        uilook::PopupFrame frame = uilook::MakePopupFrame(parent, "UI_StageSelectPopup", Vector2(0.0f),
                                                          Vector2(kListWidth + 80.0f, 1480.0f), "选择关卡", true);
        engine::RectTransform* root = frame.root;
        StageSelectPopup* popup = root->gameObject().AddComponent<StageSelectPopup>();
        popup->canvas = root->gameObject().AddComponent<engine::CanvasGroup>();
        engine::Transform* p = frame.panel;
        popup->m_ButtonClose = frame.close;

        engine::RectTransform* view = engine::CreateUIRect("List", p);
        view->Stretch(Vector2(40.0f, 40.0f), Vector2(-40.0f, -170.0f));
        view->gameObject().AddComponent<engine::Mask>();
        uilook::AddPicture(view, "rounded", engine::Color(0.93f, 0.95f, 0.98f, 1.0f), true)->raycastTarget = true;
        engine::RectTransform* content = engine::CreateUIRect("Content", &view->transform());
        content->SetAnchors(Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f));
        content->SetPivot(Vector2(0.5f, 1.0f));
        content->SetSizeDelta(Vector2(0.0f, kRowHeight));
        engine::RecyclingList* list = view->gameObject().AddComponent<engine::RecyclingList>();
        list->content = content;
        list->defaultCellHeight = kRowHeight;
        list->paddingTop = 20.0f;
        list->paddingBottom = 20.0f;
        popup->m_List = list;

        engine::GameObject* parking = engine::CreateUIObject("Parking", &root->transform());
        parking->SetActive(false);
        popup->m_ParkingRoot = parking;
        return &root->gameObject();
    });
}
