-- The start-up screen, read inside the 'startup' dialog: the game's libraries, sounds, item pictures and pet
-- models load behind a turning cat and a bar; the window closes its dialog itself when everything is in.

Startup{ name = "startup", x = 0, y = 0, w = 800, h = 600,
	model = "3d/cat/pet_cat_tabby", texture1 = "3d/cat/textures/pet_cat_tabby_coat_0_fur", tint1 = Color( 200, 150, 90 ),
	fps = 24, modelx = 0, modely = 40, rotation = 30, anim = "3d/cat/anims/pet_cat_walk",
	Bitmap{ name = "startupbackdrop", x = kCenter, y = 180, image = "ui/panel.png", scale = 1.2 },
	Text{ name = "startuptitle", x = kCenter, y = 230, w = 400, h = 40, label = "#Thistledown Glen",
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/serif.mvec", 30, Color( 90, 60, 30 ) } },
	Text{ name = "startupnote", x = kCenter, y = 280, w = 400, h = 30, label = "#Waking up the glen...",
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/default.mvec", 18, Color( 40, 36, 30 ) } },
	Window{ name = "startupbarframe", x = 250, y = 330, w = 300, h = 16,
		Bitmap{ name = "loadingbar", x = 0, y = 0, w = 300, h = 16, image = "ui/button_over.png" } },
}()
