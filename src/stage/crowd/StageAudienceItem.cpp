/*
 * Gives one spectator its own look when the scene starts. Start reads the loop length from the
 * body's shared material, draws a random phase within it, and passes phase and hair colour to the
 * renderers in a property block.
 */
#include "stage/crowd/StageAudienceItem.h"

#include "platform/app/Log.h"
#include "platform/app/Random.h"
#include "platform/render/Material.h"

void StageAudienceItem::Start() {
    engine::RandomSource& rng = engine::Random::Presentation();
    engine::MaterialPropertyBlock block;

    float loopLength = 0.0f;
    if (body) {
        if (engine::MaterialPtr shared = body->sharedMaterial())
            loopLength = shared->GetFloat(engine::MaterialProperty::AnimLen);
    }
    // A length of 2 gives a start between 0 and 2; a missing body, material or length gives 0.
    float phase = loopLength > 0.0f ? rng.Range(0.0f, loopLength) : 0.0f;
    block.SetFloat(engine::MaterialProperty::AnimStart, phase);
    if (body) body->SetPropertyBlock(block);

    // The hair gets the same phase as the body, so head and hair bob together.
    if (!hairColors.empty()) {
        // A string that fails to parse leaves the block without a colour, and the hair still gets
        // its phase.
        const std::string& text = hairColors[rng.Range(0, static_cast<int>(hairColors.size()))];
        engine::Color color;
        if (engine::TryParseHtmlColor(text.c_str(), color))
            block.SetColor(engine::MaterialProperty::Color, color);
        else
            engine::Log::Warning("StageAudienceItem: hair colour \"" + text + "\" is not an HTML colour");
    }
    if (hairMan) hairMan->SetPropertyBlock(block);
    if (hairWoman) hairWoman->SetPropertyBlock(block);
}
