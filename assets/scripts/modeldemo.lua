-- The 3D model demo page: the sample sprout from "models/sprout.p3d", skinned over three bones, swaying and
-- hopping (two animations blended), drawn toon-shaded with an inked outline; beside it an arm of three bones
-- from "models/reach.dae", a document written by a modelling tool's exporter, bending at elbow and wrist.

local kCaptionFont = { "fonts/default.mvec", 18, Color( 255, 255, 255 ) }

Window{ name = "modeldemopanel", x = kCenter, y = kCenter, w = 640, h = 420,
	Text{ name = "modeldemotitle", x = kCenter, y = 12, w = 600, h = 40, label = "#A skinned 3D model",
		flags = kHAlignCenter + kVAlignCenter, font = { "fonts/serif.mvec", 30, Color( 255, 230, 150 ) } },
	ModelView{ name = "modeldemomodel", x = 60, y = 56, w = 300, h = 300, file = "models/sprout.p3d",
		model = "Sprout" },
	ModelView{ name = "modeldemoarm", x = 390, y = 76, w = 200, h = 260, file = "models/reach.dae",
		model = "Scene" },
	Text{ name = "modeldemocaption", x = kCenter, y = 366, w = 600, h = 28,
		label = "#Toon shading, an inked outline, blended animations and an exported skinned arm",
		flags = kHAlignCenter + kVAlignCenter, font = kCaptionFont },
}()
