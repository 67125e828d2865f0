#pragma once

// The link from a drawable model object to its scene nodes, one per scene
// root. The model only marks links dirty and clears them; the node entries
// themselves come with the scene.
class MVNodeLink {
public:
    MVNodeLink() = default;
    MVNodeLink(const MVNodeLink&) = delete;
    MVNodeLink& operator=(const MVNodeLink&) = delete;

    // The nodes are rebuilt at the next scene update.
    void Dirty() { bDirty = true; }
    // The nodes leave every scene.
    void Clear() { bDirty = false; }
    bool IsDirty() const { return bDirty; }

private:
    bool bDirty = false;
};
