-- Golden stars twinkling at one end of the main menu's title: each plays the frames of twinkle.xml, swelling
-- and shrinking once over its life. Drawn over the light panel, so the stars are blended, not added.

pAge = Allocate( 1 )
pLife = Allocate( 1 )
SetNumParticles( 24 )
SetTexture( "twinkle.xml" )
SetBlendMode( kBlendNormal )

pPosition:Init( dLocus + f2dRadius( fRange( 0, 16 ) ) )
pLife:Init( fRange( 0.7, 1.3 ) )
pColor:Init( fPick( Color( 0.95, 0.7, 0.15, 1 ), Color( 1, 0.85, 0.3, 1 ), Color( 0.85, 0.55, 0.1, 1 ) ) )

pAge:Anim( pAge + fTimeScale( 1 ) )
pFrame:Anim( fFade( pAge / pLife, 0, 0.5, 3.99, 0.5, 0 ) )
Anim( fExpire( fLess( pLife, pAge ) ) )

local rate = NewParticleGenerator()
function Update( seconds )
	CreateParticles( rate( 6, seconds * 1000 ) )
end
