-- The assets the sample screens use, loaded in the background before the first dialog opens and kept
-- while the main loop runs. Sounds are small, so they are decoded into memory once.
SetFlags( "sounds/", "inmemory" )

gSampleAssets = {
	"ui/",
	"sounds/",
	"fx/",
	"anims40/",
	"anims/",
}
